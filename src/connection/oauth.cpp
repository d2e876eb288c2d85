#include "connection/oauth.h"

#include <fmt/format.h>

#include "connection/oauth_browser.h"
#include "connection/oauth_pages.h"
#include "connection/token_endpoint.h"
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
constexpr std::string_view kStartAgain = "; open /oauth/start again";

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

// Why a presented state or choice goes no further; "" when it was claimed.
std::string refusal(FlowClaim claim, std::string_view what) {
  switch (claim) {
    case FlowClaim::kClaimed:
      return "";
    case FlowClaim::kUnknown:
      return fmt::format("OAuth state mismatch: this {} is unknown, already used or from before a restart{}", what,
                         kStartAgain);
    case FlowClaim::kExpired:
      return fmt::format("OAuth state expired: a sign-in must be finished within {} minutes{}",
                         kFlowLifetimeSeconds / 60, kStartAgain);
    case FlowClaim::kOtherBrowser:
      return fmt::format("OAuth state not from this browser: a sign-in must end in the browser that opened "
                         "/oauth/start, with cookies allowed for this server{}", kStartAgain);
  }
  return "";
}

void connect(App& app, Response& response, const PendingChoice& tokens, std::int64_t id, const std::string& name) {
  Status saved = setToken(app, tokens.AccessToken, tokens.RefreshToken, tokens.ExpiresAt, id, name);
  writePage(response, 200, connectedPage(name, id, saved));
}

// Connects the pinned account, the only one, or asks the person to pick one of several.
void connectOrAsk(App& app, Response& response, const Request& request, PendingChoice tokens) {
  const AccountChoices& offered = tokens.Accounts;
  if (offered.empty()) {
    return writeText(response, 403,
                     "This login has no Basecamp account (only other products, such as HEY): sign in to "
                     "Basecamp with a login that has one and open /oauth/start again");
  }
  if (!app.cfg.AccountID.empty()) {
    for (const auto& [id, name] : offered) {
      if (std::to_string(id) == app.cfg.AccountID) return connect(app, response, tokens, id, name);
    }
    return writeText(response, 403, fmt::format("This login has no Basecamp account {} (BASECAMP_ACCOUNT_ID); "
                                                "its Basecamp accounts are {}",
                                                app.cfg.AccountID, listAccounts(offered)));
  }
  if (offered.size() == 1) return connect(app, response, tokens, offered[0].first, offered[0].second);
  auto key = randomHex(24);
  if (!key) return writeText(response, 500, key.error().text);
  std::string page = choicePage(key.value(), offered);
  app.oauthFlows.awaitChoice(key.value(), flowCookieOf(request), std::move(tokens), app.clock->unixSeconds());
  writePage(response, 200, std::move(page));
}

}  // namespace

std::vector<AccountEntry> basecampAccounts(const std::vector<AccountEntry>& accounts) {
  std::vector<AccountEntry> found;
  for (const auto& account : accounts) {
    bool basecamp = toLowerSimple(account.Product).find("bc3") != std::string::npos ||
                    toLowerSimple(account.Href).find(kAPIHostLabel) != std::string::npos;
    if (basecamp && account.ID != 0) found.push_back(account);
  }
  return found;
}

std::string connectHint(const Config& cfg) {
  if (cfg.MCPKey.empty()) return fmt::format("Connect Basecamp: open {}/oauth/start", cfg.PublicURL);
  return fmt::format("Connect Basecamp: open {}/oauth/start?key=KEY with KEY the server's MCP_API_KEY "
                     "(kept out of this log)", cfg.PublicURL);
}

void oauthStart(App& app, Response& response, const Request& request) {
  if (!presentsKey(app.cfg, request)) {
    return writeText(response, 401, "Connecting Basecamp needs the server's key: open /oauth/start?key=KEY "
                                    "with KEY the server's MCP_API_KEY");
  }
  if (app.cfg.BasecampClientID.empty() || app.cfg.BasecampSecret.empty()) {
    return writeText(response, 500, "BASECAMP_CLIENT_ID and BASECAMP_CLIENT_SECRET are required");
  }
  response.setHeader("Cache-Control", "no-store");
  response.setHeader("Referrer-Policy", "no-referrer");
  if (auto there = startOnRedirectHost(app.cfg, request)) {
    response.status = 302;
    response.setHeader("Location", *there);
    return;
  }
  auto state = randomHex(24);
  auto browser = randomHex(16);
  if (!state || !browser) return writeText(response, 500, "the random source cannot deliver");
  app.oauthFlows.beginAuthorization(state.value(), browser.value(), app.clock->unixSeconds());
  std::string query = encodeForm({{"response_type", "code"},
                                  {"client_id", app.cfg.BasecampClientID},
                                  {"redirect_uri", app.cfg.BasecampRedirect},
                                  {"state", state.value()}});
  std::string location = app.cfg.AuthOrigin + "/authorization/new?" + query;
  response.status = 302;
  response.setHeader("Location", location);
  response.setHeader("Set-Cookie", flowCookie(app.cfg, browser.value()));
  response.setHeader("Content-Type", "text/html; charset=utf-8");
  response.body = "<a href=\"" + escapeHTML(location) + "\">Found</a>.\n\n";
}

void oauthCallback(App& app, Response& response, const Request& request) {
  std::string state = firstQueryValue(request.rawQuery, "state");
  FlowClaim claim = app.oauthFlows.claimAuthorization(state, flowCookieOf(request), app.clock->unixSeconds());
  if (claim != FlowClaim::kClaimed) return writeText(response, 400, refusal(claim, "sign-in"));
  std::string code = firstQueryValue(request.rawQuery, "code");
  if (code.empty()) return writeText(response, 400, "Missing OAuth code");

  auto tokens = requestTokens(app, *request.context,
                              {{"grant_type", "authorization_code"},
                               {"client_id", app.cfg.BasecampClientID},
                               {"client_secret", app.cfg.BasecampSecret},
                               {"redirect_uri", app.cfg.BasecampRedirect},
                               {"code", code}},
                              "");
  if (!tokens) return writeText(response, 500, tokens.error().text);
  auto accounts = fetchAccounts(app, *request.context, tokens.value().AccessToken);
  if (!accounts) return writeText(response, 500, accounts.error().text);

  std::int64_t expiresIn = tokens.value().ExpiresIn;
  PendingChoice connection{tokens.value().AccessToken, tokens.value().RefreshToken,
                           expiresIn > 0 ? saturatingAdd(app.clock->unixSeconds(), expiresIn) : 0, {}};
  for (const auto& account : basecampAccounts(accounts.value())) connection.Accounts.emplace_back(account.ID, account.Name);
  connectOrAsk(app, response, request, std::move(connection));
}

void oauthChooseAccount(App& app, Response& response, const Request& request) {
  if (request.method != "POST") {
    response.setHeader("Allow", "POST");
    return writeText(response, 405, "Choose the account on the page of /oauth/callback");
  }
  auto body = request.readBody();
  if (!body) return writeText(response, 400, body.error().text);
  PendingChoice choice;
  FlowClaim claim = app.oauthFlows.claimChoice(firstQueryValue(body.value(), "choice"), flowCookieOf(request),
                                               app.clock->unixSeconds(), choice);
  if (claim != FlowClaim::kClaimed) return writeText(response, 400, refusal(claim, "choice of account"));
  std::string picked = firstQueryValue(body.value(), "account");
  for (const auto& [id, name] : choice.Accounts) {
    if (std::to_string(id) == picked) return connect(app, response, choice, id, name);
  }
  writeText(response, 400, fmt::format("Not one of the accounts offered: {}{}", listAccounts(choice.Accounts),
                                       kStartAgain));
}
