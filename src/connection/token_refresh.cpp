// The token keeper's hand-out of access tokens and its refreshes (token_keeper.h).

#include "connection/token_keeper.h"
#include "platform/saturating.h"

namespace {
constexpr std::string_view kRefreshFailed = "refresh failed: ";
}  // namespace

// Due from the refresh margin before the expiry on; a token without a known expiry never is.
bool TokenKeeper::due(const TokenState& state) const {
  return state.ExpiresAt != 0 && clock_.unixSeconds() >= saturatingSub(state.ExpiresAt, kRefreshMarginSeconds);
}

Result<std::string> TokenKeeper::refresh(const Context& context, const TokenState& copy) {
  bool refusedForGood = false;
  auto refreshed = requestTokens(http_, settings_.client, context,
                                 {{"grant_type", "refresh_token"},
                                  {"client_id", settings_.client.clientID},
                                  {"client_secret", settings_.client.clientSecret},
                                  {"refresh_token", copy.RefreshToken}},
                                 kRefreshFailed, &refusedForGood);
  if (!refreshed && refusedForGood) {
    std::string answer = refreshed.error().text.substr(kRefreshFailed.size());
    markExpired(copy, answer);
    return makeError(authorizationExpired(answer));
  }
  if (!refreshed) return refreshed.error();
  TokenAnswer& answer = refreshed.value();
  TokenState next{answer.AccessToken, answer.RefreshToken.empty() ? copy.RefreshToken : answer.RefreshToken,
                  answer.ExpiresIn > 0 ? saturatingAdd(clock_.unixSeconds(), answer.ExpiresIn) : copy.ExpiresAt,
                  copy.AccountID, copy.AccountName};
  if (compareAndSet(copy, next)) return next.AccessToken;
  // A new connection landed during the refresh: it stands, and its token is the one to send.
  auto now = usable();
  if (!now) return now.error();
  return now.value().AccessToken;
}

// Refreshes unless a refresh that finished meanwhile has already made the token good again (or,
// when `force`d because Basecamp refused the token, has replaced it).
Result<std::string> TokenKeeper::refreshUnlessRenewed(const Context& context, const TokenState& first, bool force) {
  TokenState now = current();
  bool replaced = !now.AccessToken.empty() && now.AccessToken != first.AccessToken;
  bool renewed = !now.AccessToken.empty() && !due(now) &&
                 (now.AccessToken != first.AccessToken || now.ExpiresAt != first.ExpiresAt);
  if (force ? replaced : renewed) return now.AccessToken;
  return refresh(context, first);
}

// The token as it stands, or why there is none to send.
Result<TokenState> TokenKeeper::usable() const {
  TokenState copy = current();
  if (copy.AccessToken.empty()) return makeError("Basecamp is not connected; visit /oauth/start");
  if (auto refusal = expiry()) return makeError(authorizationExpired(*refusal));
  return copy;
}

// Nothing when the refresh awaited was abandoned by its own caller: look at the token again.
std::optional<Result<std::string>> TokenKeeper::refreshOnce(const Context& context, const TokenState& copy,
                                                            bool force) {
  return flight_.join(
      context, [&] { return refreshUnlessRenewed(context, copy, force); },
      makeError("POST " + settings_.client.authOrigin + "/authorization/token: request cancelled"));
}

Result<std::string> TokenKeeper::validToken(const Context& context) {
  for (;;) {
    auto copy = usable();
    if (!copy) return copy.error();
    if (!due(copy.value())) return copy.value().AccessToken;
    if (copy.value().RefreshToken.empty()) {
      return makeError("Basecamp token expired and no refresh token is available");
    }
    if (auto outcome = refreshOnce(context, copy.value(), false)) return *outcome;
  }
}

Result<std::optional<std::string>> TokenKeeper::renewRefusedToken(const Context& context,
                                                                  const std::string& refused) {
  for (;;) {
    auto copy = usable();
    if (!copy) return copy.error();
    if (copy.value().AccessToken != refused) return {copy.value().AccessToken};  // renewed meanwhile
    if (copy.value().RefreshToken.empty()) return {std::nullopt};
    if (auto outcome = refreshOnce(context, copy.value(), true)) {
      if (!*outcome) return outcome->error();
      return {std::move(outcome->value())};
    }
  }
}
