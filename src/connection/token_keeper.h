#pragma once
// The token keeper: the one owner of the connection to Basecamp. It holds the token state behind
// its lock, writes it to the token file (one save at a time), hands out access tokens and
// refreshes them at the token endpoint once they are within the refresh margin of their expiry
// (or past it), or once Basecamp has refused one; one refresh serves every caller that finds the
// token due at the same time.
//
// A new connection replaces the state whole; a refresh updates it only if it still holds the
// state the refresh began from (compare and set), so a reconnection that lands while a refresh
// is under way is never overwritten by the old account. Once the token endpoint has refused a
// refresh for good, the authorization counts as expired until the next connection.
//
// Thread-safe. The lock is held only to copy or assign in memory, never across file or network
// work. `http` and `clock` must outlive the keeper.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "connection/refresh_flight.h"
#include "connection/token_endpoint.h"
#include "connection/token_source.h"
#include "connection/token_state.h"
#include "platform/clock.h"
#include "platform/http_client.h"
#include "platform/mutex.h"

// A token is due for refresh from this many seconds before its expiry.
inline constexpr std::int64_t kRefreshMarginSeconds = 300;

struct TokenKeeperSettings {
  std::string tokenFile;
  OAuthClient client;     // refreshes go to its token endpoint
  std::string publicURL;  // named where the person must connect again
};

class TokenKeeper : public TokenSource {
 public:
  TokenKeeper(HttpClient& http, const Clock& clock, TokenKeeperSettings settings);

  // Fills the state from the token file; called once at start-up. Fields the file lacks, or holds
  // with the wrong type, keep their values; malformed JSON changes nothing.
  Status load() EXCLUDES(mu_);
  // Logs a load's failure, unless the file is simply not there yet.
  void reportLoad(const Status& loaded) const;

  TokenState current() const EXCLUDES(mu_);
  std::int64_t accountID() const override EXCLUDES(mu_);
  // The account and the number of the connection since start-up (replace() counts one more).
  std::string connectionScope() const override EXCLUDES(mu_);
  // The refusing answer while the current state stands refused for good; nothing otherwise.
  std::optional<std::string> expiry() const EXCLUDES(mu_);
  // What a caller is told once the token endpoint has refused a refresh for good with `answer`.
  std::string authorizationExpired(std::string_view answer) const;

  // A new connection: replaces the whole state (which is then not refused) and saves it. A failed
  // save is logged with its reason and returned; the new state is used from now on all the same.
  Status replace(TokenState state) EXCLUDES(mu_, saveMu_);
  // Replaces the state with `next` and saves it (a failed save is logged) only while it still
  // equals `expected`. False, changing nothing, when another state has replaced it meanwhile.
  bool compareAndSet(const TokenState& expected, TokenState next) EXCLUDES(mu_, saveMu_);

  // The access token to send now. The refresh, when one is due, is bound to `context`. A failed
  // refresh leaves the state and the token file as they were. Once the token endpoint has refused
  // a refresh for good, every call fails with authorizationExpired() and asks nothing more of it.
  Result<std::string> validToken(const Context& context) override;
  // After Basecamp refused `refused` (401) before it was due: a refreshed token, one refresh serving
  // every caller that saw the same token refused. Nothing when there is no refresh token to renew
  // it with: Basecamp's refusal stands.
  Result<std::optional<std::string>> renewRefusedToken(const Context& context, const std::string& refused) override;

 private:
  Status save() EXCLUDES(mu_, saveMu_);
  bool due(const TokenState& state) const;
  Result<TokenState> usable() const;
  Result<std::string> refresh(const Context& context, const TokenState& copy);
  Result<std::string> refreshUnlessRenewed(const Context& context, const TokenState& first, bool force);
  std::optional<Result<std::string>> refreshOnce(const Context& context, const TokenState& copy, bool force);
  // Records a refusal for good of `refused`, unless the state has been replaced since.
  void markExpired(const TokenState& refused, std::string answer) EXCLUDES(mu_);

  HttpClient& http_;
  const Clock& clock_;
  const TokenKeeperSettings settings_;

  mutable SharedMutex mu_;
  TokenState state_ GUARDED_BY(mu_);
  std::optional<std::string> refusal_ GUARDED_BY(mu_);
  std::uint64_t connections_ GUARDED_BY(mu_) = 0;  // new connections since start-up

  // Lets one save finish before the next begins, so that overlapping saves cannot interleave
  // their writes; each writes the state as it stands when its turn comes.
  Mutex saveMu_;
  RefreshFlight flight_;
};
