/*
 * Keeps the token state behind a reader/writer lock and persists it through a separate save mutex.
 * replace and compareAndSet change memory under the writer lock and save only after releasing it.
 * markExpired records a refusal only while the refused tokens are still current. Readers copy out
 * under a shared lock.
 */
#include "connection/token_keeper.h"

#include <fmt/format.h>

#include "platform/json_decode.h"
#include "platform/log.h"

TokenKeeper::TokenKeeper(HttpClient& http, const Clock& clock, TokenKeeperSettings settings)
    : http_(http), clock_(clock), settings_(std::move(settings)) {}

// The file is read with no lock held. The writer lock covers only the decode into the state.
Status TokenKeeper::load() {
  auto contents = readTokenFile(settings_.tokenFile);
  if (!contents) return contents.error();
  WriterLock hold(mu_);
  return decodeJsonText(contents.value(), state_);
}

void TokenKeeper::reportLoad(const Status& loaded) const { reportTokenLoad(settings_.tokenFile, loaded); }

TokenState TokenKeeper::current() const {
  ReaderLock hold(mu_);
  return state_;
}

std::int64_t TokenKeeper::accountID() const {
  ReaderLock hold(mu_);
  return state_.AccountID;
}

std::string TokenKeeper::connectionScope() const {
  ReaderLock hold(mu_);
  // Gives account and connection count, for example "42/1" after the first connection to account
  // 42 since start-up.
  return fmt::format("{}/{}", state_.AccountID, connections_);
}

std::optional<std::string> TokenKeeper::expiry() const {
  ReaderLock hold(mu_);
  return refusal_;
}

std::string TokenKeeper::authorizationExpired(std::string_view answer) const {
  return fmt::format("Basecamp authorization has expired (the token endpoint refused to renew it: {}); "
                     "the person must connect Basecamp again at {}/oauth/start",
                     answer, settings_.publicURL);
}

Status TokenKeeper::replace(TokenState state) {
  {
    WriterLock hold(mu_);
    state_ = std::move(state);
    refusal_.reset();
    // Only replace advances the count, so a refresh keeps the scope and every new connection gets
    // a fresh one.
    ++connections_;
  }
  return save();
}

bool TokenKeeper::compareAndSet(const TokenState& expected, TokenState next) {
  {
    WriterLock hold(mu_);
    // A state replaced while a refresh was under way makes this fail, so the old refresh cannot
    // overwrite the new account.
    if (!(state_ == expected)) return false;
    state_ = std::move(next);
    refusal_.reset();
  }
  (void)save();  // logged
  return true;
}

void TokenKeeper::markExpired(const TokenState& refused, std::string answer) {
  WriterLock hold(mu_);
  // Only the two tokens are compared; a different pair means a new connection or refresh has
  // landed since.
  if (state_.AccessToken != refused.AccessToken || state_.RefreshToken != refused.RefreshToken) return;
  refusal_ = std::move(answer);
}

Status TokenKeeper::save() {
  // saveMu_ is always taken before mu_. The state is copied under a brief shared lock, so the file
  // gets whatever state is current when this save's turn comes.
  MutexLock oneSaveAtATime(saveMu_);
  std::string bytes;
  {
    ReaderLock hold(mu_);
    bytes = encodeTokenFile(state_);
  }
  Status saved = writeTokenFile(settings_.tokenFile, bytes);
  if (!saved) {
    logf("The token file was not saved ({}); Basecamp stays connected only until the server stops",
         saved.error().text);
  }
  return saved;
}
