#include "connection/oauth.h"

#include <fmt/format.h>

#include "connection/token_state.h"
#include "platform/html_escape.h"
#include "platform/http_fetch.h"
#include "platform/json_decode.h"
#include "platform/query.h"
#include "platform/saturating.h"
#include "platform/secure.h"
#include "platform/unicode.h"

namespace {

// The distinctive label of the API host, which marks an account's address as a Basecamp 3 one.
constexpr std::string_view kAPIHostLabel = "basecampapi";

// A token answer is a few hundred bytes; one beyond this is cut, and then fails to decode.
constexpr std::size_t kTokenAnswerLimit = 1024 * 1024;
// Of a refusal, only this much of the body is shown (cut at a character boundary), and only a
// few bytes more are read.
constexpr std::size_t kRefusalExcerptLimit = 8192;
constexpr std::size_t kRefusalReadLimit = kRefusalExcerptLimit + 3;

struct AuthorizationAnswer {
  std::vector<AccountEntry> Accounts;

  template <class Self, class Visitor>
  static void describe(Self& self, Visitor& field) {
    field("accounts", self.Accounts);
  }
};

Result<std::vector<AccountEntry>> fetchAccounts(App& app, const Context& context, const std::string& accessToken) {
  HttpRequest request{"GET", app.cfg.AuthOrigin + "/authorization.json",
                      {{"Authorization", "Bearer " + accessToken}, {"User-Agent", app.cfg.UserAgent}}, ""};
  auto answer = fetch(*app.http, context, request);
  if (!answer) return answer.error();
  if (answer.value().bodyError) return *answer.value().bodyError;
  AuthorizationAnswer authorization;
  if (Status decoded = decodeJsonText(answer.value().body, authorization); !decoded) return decoded.error();
  return std::move(authorization.Accounts);
}

std::string connectedPage(const AccountEntry& account) {
  return fmt::format("<h1>Basecamp connected</h1><p>Account: {} ({})</p><p>You can close this tab.</p>",
                     escapeHTML(account.Name), account.ID);
}

}  // namespace

Result<TokenAnswer> requestTokens(App& app, const Context& context,
                                  std::vector<std::pair<std::string, std::string>> form,
                                  std::string_view refusalPrefix) {
  HttpRequest request{"POST", app.cfg.AuthOrigin + "/authorization/token",
                      {{"Content-Type", "application/x-www-form-urlencoded"}}, encodeForm(std::move(form))};
  auto answer = fetch(*app.http, context, request, kTokenAnswerLimit, kRefusalReadLimit);
  if (!answer) return answer.error();
  if (!isSuccess(answer.value().head)) {
    return makeError(std::string(refusalPrefix) + std::string(utf8Prefix(answer.value().body, kRefusalExcerptLimit)));
  }
  if (answer.value().bodyError) return *answer.value().bodyError;
  TokenAnswer tokens;
  if (Status decoded = decodeJsonText(answer.value().body, tokens); !decoded) return decoded.error();
  return tokens;
}

const AccountEntry* chooseAccount(const std::vector<AccountEntry>& accounts) {
  const AccountEntry* chosen = nullptr;
  for (const auto& account : accounts) {
    if (toLowerSimple(account.Product).find("bc3") != std::string::npos ||
        toLowerSimple(account.Href).find(kAPIHostLabel) != std::string::npos) {
      chosen = &account;
      break;
    }
  }
  if ((chosen == nullptr || chosen->ID == 0) && !accounts.empty()) chosen = &accounts.front();
  if (chosen == nullptr || chosen->ID == 0) return nullptr;
  return chosen;
}

void oauthStart(App& app, Response& response, const Request&) {
  if (app.cfg.BasecampClientID.empty() || app.cfg.BasecampSecret.empty()) {
    return writeText(response, 500, "BASECAMP_CLIENT_ID and BASECAMP_CLIENT_SECRET are required");
  }
  auto state = randomHex(24);
  if (!state) return writeText(response, 500, state.error().text);
  app.tokens.setPendingOAuthState(state.value());
  std::string query = encodeForm({{"type", "web_server"},
                                  {"client_id", app.cfg.BasecampClientID},
                                  {"redirect_uri", app.cfg.BasecampRedirect},
                                  {"state", state.value()}});
  std::string location = app.cfg.AuthOrigin + "/authorization/new?" + query;
  response.status = 302;
  response.setHeader("Location", location);
  response.setHeader("Content-Type", "text/html; charset=utf-8");
  response.body = "<a href=\"" + escapeHTML(location) + "\">Found</a>.\n\n";
}

void oauthCallback(App& app, Response& response, const Request& request) {
  std::string pending = app.tokens.pendingOAuthState();
  std::string state = firstQueryValue(request.rawQuery, "state");
  if (pending.empty() || !constantTimeEquals(state, pending)) {
    return writeText(response, 400, "OAuth state mismatch");
  }
  std::string code = firstQueryValue(request.rawQuery, "code");
  if (code.empty()) return writeText(response, 400, "Missing OAuth code");

  auto tokens = requestTokens(app, *request.context,
                              {{"type", "web_server"},
                               {"client_id", app.cfg.BasecampClientID},
                               {"client_secret", app.cfg.BasecampSecret},
                               {"redirect_uri", app.cfg.BasecampRedirect},
                               {"code", code}},
                              "");
  if (!tokens) return writeText(response, 500, tokens.error().text);
  auto accounts = fetchAccounts(app, *request.context, tokens.value().AccessToken);
  if (!accounts) return writeText(response, 500, accounts.error().text);
  const AccountEntry* account = chooseAccount(accounts.value());
  if (account == nullptr) return writeText(response, 500, "No Basecamp account found");

  std::int64_t expiresIn = tokens.value().ExpiresIn;
  std::int64_t expiresAt = expiresIn > 0 ? saturatingAdd(app.clock->unixSeconds(), expiresIn) : 0;
  setToken(app, tokens.value().AccessToken, tokens.value().RefreshToken, expiresAt, account->ID, account->Name);
  response.status = 200;
  response.setHeader("Content-Type", "text/html; charset=utf-8");
  response.body = connectedPage(*account);
}
