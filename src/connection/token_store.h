#pragma once
// The token state, shared by every request thread behind one reader/writer lock, and whether the
// token endpoint has refused it for good. The lock is held only to copy, assign, encode or decode
// in memory, never across file or network work: every operation here takes and releases it itself.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "connection/token_state.h"
#include "platform/mutex.h"
#include "platform/result.h"

class TokenStore {
 public:
  TokenState get() const EXCLUDES(mu_);
  // Replaces the state; a new state has not been refused.
  void set(TokenState state) EXCLUDES(mu_);
  std::int64_t accountID() const EXCLUDES(mu_);

  // The token file's bytes for the current state.
  std::string encode() const EXCLUDES(mu_);
  // Applies the token file's bytes to the state: the members it holds replace the fields they
  // name; malformed JSON changes nothing.
  Status decode(std::string_view text) EXCLUDES(mu_);

  // Records that the token endpoint refused to refresh `refused` for good, with its answer, unless
  // the state has been replaced since `refused` was copied (a new connection is not expired).
  void markExpired(const TokenState& refused, std::string answer) EXCLUDES(mu_);
  // The refusing answer while the current state stands refused; nothing otherwise.
  std::optional<std::string> expiry() const EXCLUDES(mu_);

 private:
  mutable SharedMutex mu_;
  TokenState tok_ GUARDED_BY(mu_);
  std::optional<std::string> refusal_ GUARDED_BY(mu_);
};
