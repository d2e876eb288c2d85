#pragma once
// The OAuth tokens and the chosen Basecamp account, as held in memory and in the token file.
// The empty state means "not connected".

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

  template <class Self, class Visitor>
  static void describe(Self& self, Visitor& field) {
    field("access_token", self.AccessToken);
    field("refresh_token", self.RefreshToken);
    field("expires_at", self.ExpiresAt);
    field("account_id", self.AccountID);
    field("account_name", self.AccountName);
  }
};

struct App;

// The AccountID of the current token state.
std::int64_t accountID(const App& app);

// Replaces the whole token state and saves it. A failed save is logged with its reason and
// returned; the new state is in memory and is used from now on all the same.
Status setToken(App& app, std::string accessToken, std::string refreshToken, std::int64_t expiresAt,
                std::int64_t accountID, std::string accountName);

// Fills the token state from the token file; called once at start-up. Fields the file lacks, or
// holds with the wrong type, keep their values. Temporary files left by saves that a crash cut
// short are removed first.
Status loadToken(App& app);

// Start-up's report of loadToken's outcome: a token file that is there but cannot be read or
// decoded is logged with the reason. A missing one is not: nothing is connected yet.
void reportTokenLoad(const App& app, const Status& loaded);

// Writes the token state to the token file through a private temporary file of a unique name in
// the same directory, flushed to disk and renamed over it. The file has mode 0600.
Status saveToken(App& app);

// The token file's bytes for a state: five members, two-space indent, no final newline.
std::string encodeTokenFile(const TokenState& state);
