#pragma once
// The OAuth tokens and the chosen Basecamp account, as held in memory and in the token file.
// The empty state means "not connected". The token keeper (token_keeper.h) owns the state; the
// functions here only read and write the file.

#include <cstdint>
#include <string>

#include "platform/json_decode.h"
#include "platform/result.h"

struct TokenState {
  std::string AccessToken;
  std::string RefreshToken;
  std::int64_t ExpiresAt = 0;  // whole Unix seconds; 0 means no known expiry
  std::int64_t AccountID = 0;
  std::string AccountName;

  bool operator==(const TokenState&) const = default;

  template <class Self, class Visitor>
  static void describe(Self& self, Visitor& field) {
    field("access_token", self.AccessToken);
    field("refresh_token", self.RefreshToken);
    field("expires_at", self.ExpiresAt);
    field("account_id", self.AccountID);
    field("account_name", self.AccountName);
  }
};

// The token file's bytes for a state: five members, two-space indent, no final newline.
std::string encodeTokenFile(const TokenState& state);

// Writes `bytes` to the token file at `path` through a private temporary file of a unique name in
// the same directory, flushed to disk and renamed over it. Missing directories are made with mode
// 0700; the file has mode 0600. The caller lets one write finish before the next begins.
Status writeTokenFile(const std::string& path, std::string_view bytes);

// The token file's bytes. Temporary files left beside it by writes that a crash cut short are
// removed first.
Result<std::string> readTokenFile(const std::string& path);

// Start-up's report of a load's outcome: a token file at `path` that is there but cannot be read
// or decoded is logged with the reason. A missing one is not: nothing is connected yet.
void reportTokenLoad(const std::string& path, const Status& loaded);
