#include "connection/valid_token.h"

#include "connection/oauth.h"
#include "connection/token_state.h"
#include "platform/http_fetch.h"
#include "platform/json_decode.h"
#include "platform/query.h"

namespace {

Result<TokenAnswer> requestRefresh(App& app, const Context& context, const std::string& refreshToken) {
  HttpRequest request{"POST", app.cfg.AuthOrigin + "/authorization/token",
                      {{"Content-Type", "application/x-www-form-urlencoded"}},
                      encodeForm({{"type", "refresh"},
                                  {"client_id", app.cfg.BasecampClientID},
                                  {"client_secret", app.cfg.BasecampSecret},
                                  {"refresh_token", refreshToken}})};
  auto answer = fetch(*app.http, context, request);
  if (!answer) return answer.error();
  if (!answer.value().success()) return makeError("refresh failed: " + answer.value().body);
  if (answer.value().bodyError) return *answer.value().bodyError;
  TokenAnswer tokens;
  if (Status decoded = decodeJsonText(answer.value().body, tokens); !decoded) return decoded.error();
  return tokens;
}

}  // namespace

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

  auto refreshed = requestRefresh(app, context, copy.RefreshToken);
  if (!refreshed) return refreshed.error();
  TokenAnswer& answer = refreshed.value();
  std::string refreshToken = answer.RefreshToken.empty() ? copy.RefreshToken : answer.RefreshToken;
  std::int64_t expiresAt = answer.ExpiresIn > 0 ? app.clock->unixSeconds() + answer.ExpiresIn : copy.ExpiresAt;
  setToken(app, answer.AccessToken, refreshToken, expiresAt, copy.AccountID, copy.AccountName);
  return answer.AccessToken;
}
