#include "connection/valid_token.h"

#include "connection/oauth.h"
#include "connection/token_state.h"
#include "platform/saturating.h"

namespace {

// Due from the refresh margin before the expiry on; a token without a known expiry never is.
bool due(const App& app, const TokenState& state) {
  return state.ExpiresAt != 0 && app.clock->unixSeconds() >= saturatingSub(state.ExpiresAt, kRefreshMarginSeconds);
}

Result<std::string> refresh(App& app, const Context& context, const TokenState& copy) {
  auto refreshed = requestTokens(app, context,
                                 {{"type", "refresh"},
                                  {"client_id", app.cfg.BasecampClientID},
                                  {"client_secret", app.cfg.BasecampSecret},
                                  {"refresh_token", copy.RefreshToken}},
                                 "refresh failed: ");
  if (!refreshed) return refreshed.error();
  TokenAnswer& answer = refreshed.value();
  std::string refreshToken = answer.RefreshToken.empty() ? copy.RefreshToken : answer.RefreshToken;
  std::int64_t expiresAt =
      answer.ExpiresIn > 0 ? saturatingAdd(app.clock->unixSeconds(), answer.ExpiresIn) : copy.ExpiresAt;
  setToken(app, answer.AccessToken, refreshToken, expiresAt, copy.AccountID, copy.AccountName);
  return answer.AccessToken;
}

// Refreshes unless a refresh that finished meanwhile has already made the token good again.
Result<std::string> refreshIfStillDue(App& app, const Context& context, const TokenState& first) {
  TokenState now = app.tokens.get();
  bool renewed = now.AccessToken != first.AccessToken || now.ExpiresAt != first.ExpiresAt;
  if (renewed && !now.AccessToken.empty() && !due(app, now)) return now.AccessToken;
  return refresh(app, context, first);
}

}  // namespace

Result<std::string> validToken(App& app, const Context& context) {
  for (;;) {
    TokenState copy = app.tokens.get();
    if (copy.AccessToken.empty()) return makeError("Basecamp is not connected; visit /oauth/start");
    if (!due(app, copy)) return copy.AccessToken;
    if (copy.RefreshToken.empty()) return makeError("Basecamp token expired and no refresh token is available");
    auto outcome = app.refreshFlight.join(
        context, [&] { return refreshIfStillDue(app, context, copy); },
        makeError("POST " + app.cfg.AuthOrigin + "/authorization/token: request cancelled"));
    if (outcome) return *outcome;
  }
}
