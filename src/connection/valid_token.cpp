/*
 * Hands out Basecamp access tokens from the App's token store, refreshing them near expiry or
 * after a 401. validToken and renewRefusedToken loop: read the state, decide whether a refresh is
 * needed, and join the App's shared refresh flight through refreshOnce; a flight abandoned by its
 * caller yields nothing, and the loop reads the state again. Inside the flight,
 * refreshUnlessRenewed first checks whether another refresh already finished. Only then does
 * refresh post a refresh-token grant. It either stores the answer through setToken or marks the
 * state refused for good.
 */
#include "connection/valid_token.h"

#include <fmt/format.h>

#include <optional>

#include "connection/token_endpoint.h"
#include "connection/token_state.h"
#include "platform/saturating.h"

namespace {

// Due from the refresh margin before the expiry on; a token without a known expiry never is.
bool due(const App& app, const TokenState& state) {
  // saturatingSub keeps a tiny ExpiresAt from wrapping; with a margin of 60, say, ExpiresAt 1000
  // is due from 940 on.
  return state.ExpiresAt != 0 && app.clock->unixSeconds() >= saturatingSub(state.ExpiresAt, kRefreshMarginSeconds);
}

Result<std::string> refresh(App& app, const Context& context, const TokenState& copy) {
  bool refusedForGood = false;
  auto refreshed = requestTokens(app, context,
                                 {{"grant_type", "refresh_token"},
                                  {"client_id", app.cfg.BasecampClientID},
                                  {"client_secret", app.cfg.BasecampSecret},
                                  {"refresh_token", copy.RefreshToken}},
                                 "refresh failed: ", &refusedForGood);
  if (!refreshed && refusedForGood) {
    // requestTokens prefixed the error with the same text passed above; stripping it leaves only
    // the endpoint's answer.
    std::string answer = refreshed.error().text.substr(std::string_view("refresh failed: ").size());
    // Passing the copy means a state replaced by a new connection during the request is not marked
    // expired.
    app.tokens.markExpired(copy, answer);
    return makeError(authorizationExpired(app.cfg, answer));
  }
  if (!refreshed) return refreshed.error();
  TokenAnswer& answer = refreshed.value();
  // The endpoint may omit a new refresh token, in which case the old one is kept.
  std::string refreshToken = answer.RefreshToken.empty() ? copy.RefreshToken : answer.RefreshToken;
  // An ExpiresIn of 0 or less keeps the old expiry; otherwise now 1000 plus 3600 gives 4600.
  std::int64_t expiresAt =
      answer.ExpiresIn > 0 ? saturatingAdd(app.clock->unixSeconds(), answer.ExpiresIn) : copy.ExpiresAt;
  (void)setToken(app, answer.AccessToken, refreshToken, expiresAt, copy.AccountID, copy.AccountName);  // logged
  return answer.AccessToken;
}

// Refreshes unless a refresh that finished meanwhile has already made the token good again (or,
// when `force`d because Basecamp refused the token, has replaced it).
Result<std::string> refreshUnlessRenewed(App& app, const Context& context, const TokenState& first, bool force) {
  TokenState now = app.tokens.get();
  // After a 401 any different non-empty token counts, even one already due; otherwise the state
  // must be not due and differ in token or expiry, e.g. the same token whose expiry moved from 500
  // to 4600.
  bool replaced = !now.AccessToken.empty() && now.AccessToken != first.AccessToken;
  bool renewed = !now.AccessToken.empty() && !due(app, now) &&
                 (now.AccessToken != first.AccessToken || now.ExpiresAt != first.ExpiresAt);
  if (force ? replaced : renewed) return now.AccessToken;
  return refresh(app, context, first);
}

// The token as it stands, or why there is none to send.
Result<TokenState> current(const App& app) {
  TokenState copy = app.tokens.get();
  if (copy.AccessToken.empty()) return makeError("Basecamp is not connected; visit /oauth/start");
  // A refused state has a non-empty token but is still reported as expired.
  if (auto refusal = app.tokens.expiry()) return makeError(authorizationExpired(app.cfg, *refusal));
  return copy;
}

// Nothing when the refresh awaited was abandoned by its own caller: look at the token again.
std::optional<Result<std::string>> refreshOnce(App& app, const Context& context, const TokenState& copy,
                                               bool force) {
  return app.refreshFlight.join(
      context, [&] { return refreshUnlessRenewed(app, context, copy, force); },
      makeError("POST " + app.cfg.AuthOrigin + "/authorization/token: request cancelled"));
}

}  // namespace

std::string authorizationExpired(const Config& cfg, std::string_view answer) {
  return fmt::format("Basecamp authorization has expired (the token endpoint refused to renew it: {}); "
                     "the person must connect Basecamp again at {}/oauth/start",
                     answer, cfg.PublicURL);
}

Result<std::string> validToken(App& app, const Context& context) {
  for (;;) {
    auto copy = current(app);
    if (!copy) return copy.error();
    // A token with no known expiry is never due, so it is returned without a refresh.
    if (!due(app, copy.value())) return copy.value().AccessToken;
    if (copy.value().RefreshToken.empty()) {
      return makeError("Basecamp token expired and no refresh token is available");
    }
    if (auto outcome = refreshOnce(app, context, copy.value(), false)) return *outcome;
  }
}

Result<std::optional<std::string>> renewRefusedToken(App& app, const Context& context, const std::string& refused) {
  for (;;) {
    auto copy = current(app);
    if (!copy) return copy.error();
    // A different token means a refresh or reconnect replaced the refused one, so it is sent
    // without refreshing again.
    if (copy.value().AccessToken != refused) return {copy.value().AccessToken};  // renewed meanwhile
    // Without a refresh token nothing can be renewed, so the refusal stands.
    if (copy.value().RefreshToken.empty()) return {std::nullopt};
    if (auto outcome = refreshOnce(app, context, copy.value(), true)) {
      if (!*outcome) return outcome->error();
      return {std::move(outcome->value())};
    }
  }
}
