#pragma once
// The token state and the pending OAuth state, shared by every request thread behind one
// reader/writer lock. The lock is held only to copy, assign, encode or decode in memory, never
// across file or network work: every operation here takes and releases it itself.

#include <cstdint>
#include <string>
#include <string_view>

#include "connection/token_state.h"
#include "platform/mutex.h"
#include "platform/result.h"

class TokenStore {
 public:
  TokenState get() const EXCLUDES(mu_);
  void set(TokenState state) EXCLUDES(mu_);
  std::int64_t accountID() const EXCLUDES(mu_);

  // The token file's bytes for the current state.
  std::string encode() const EXCLUDES(mu_);
  // Applies the token file's bytes to the state: the members it holds replace the fields they
  // name; malformed JSON changes nothing.
  Status decode(std::string_view text) EXCLUDES(mu_);

  std::string pendingOAuthState() const EXCLUDES(mu_);
  void setPendingOAuthState(std::string state) EXCLUDES(mu_);

 private:
  mutable SharedMutex mu_;
  TokenState tok_ GUARDED_BY(mu_);
  std::string oauthState_ GUARDED_BY(mu_);
};
