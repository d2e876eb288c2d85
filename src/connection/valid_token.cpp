#include "connection/valid_token.h"

#include "connection/oauth.h"
#include "connection/token_state.h"

Result<std::string> validToken(App& app, const Context& context) {
  TokenState copy;
  {
    std::shared_lock lock(app.mu);
    copy = app.tok;
  }
  if (copy.AccessToken.empty()) return makeError("Basecamp is not connected; visit /oauth/start");
  if (copy.ExpiresAt == 0) return copy.AccessToken;
  if (app.clock->unixSeconds() < copy.ExpiresAt - kRefreshMarginSeconds) return copy.AccessToken;
  if (copy.RefreshToken.empty()) return makeError("Basecamp token expired and no refresh token is available");

  auto refreshed = requestTokens(app, context,
                                 {{"type", "refresh"},
                                  {"client_id", app.cfg.BasecampClientID},
                                  {"client_secret", app.cfg.BasecampSecret},
                                  {"refresh_token", copy.RefreshToken}},
                                 "refresh failed: ");
  if (!refreshed) return refreshed.error();
  TokenAnswer& answer = refreshed.value();
  std::string refreshToken = answer.RefreshToken.empty() ? copy.RefreshToken : answer.RefreshToken;
  std::int64_t expiresAt = answer.ExpiresIn > 0 ? app.clock->unixSeconds() + answer.ExpiresIn : copy.ExpiresAt;
  setToken(app, answer.AccessToken, refreshToken, expiresAt, copy.AccountID, copy.AccountName);
  return answer.AccessToken;
}
