#pragma once
// Where a Basecamp request gets its access token and the connected account. The token keeper is
// the one implementation; tests can stand in a fake.

#include <cstdint>
#include <optional>
#include <string>

#include "platform/context.h"
#include "platform/result.h"

class TokenSource {
 public:
  virtual ~TokenSource() = default;

  // The access token to send now, refreshed first when it is due.
  virtual Result<std::string> validToken(const Context& context) = 0;
  // After Basecamp refused `refused` (401) before it was due: a renewed token, or nothing when the
  // refusal stands.
  virtual Result<std::optional<std::string>> renewRefusedToken(const Context& context,
                                                               const std::string& refused) = 0;
  // The connected Basecamp account; 0 when none is.
  virtual std::int64_t accountID() const = 0;
  // Names the connected account and its connection: it changes with every new connection (another
  // account, or the same one connected again), never with a refresh. What was learned under one
  // scope, such as the answers kept for conditional requests, is never used under another.
  virtual std::string connectionScope() const { return std::to_string(accountID()); }
};
