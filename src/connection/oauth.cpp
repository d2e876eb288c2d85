/*
 * Serves the browser sign-in that connects a Basecamp account. start records a fresh state tied to
 * a browser cookie and redirects to Basecamp. callback claims that state, trades the code for
 * tokens and reads the login's accounts. chooseAccount claims a pending choice when the person
 * must pick one of several. Pending sign-ins and choices live in flows_, and tokens reach tokens_
 * only through connect, once one account is settled.
 */
#include "connection/oauth.h"

#include <fmt/format.h>

#include "connection/oauth_browser.h"
#include "connection/oauth_pages.h"
#include "connection/token_endpoint.h"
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
// Appended to messages after which the person has to begin the sign-in anew.
constexpr std::string_view kStartAgain = "; open /oauth/start again";

// The part of the authorization.json answer that gets decoded: describe maps its "accounts" member
// to Accounts.
struct AuthorizationAnswer {
  std::vector<AccountEntry> Accounts;

  template <class Self, class Visitor>
  static void describe(Self& self, Visitor& field) {
    field("accounts", self.Accounts);
  }
};

// Why a presented state or choice goes no further; "" when it was claimed.
std::string refusal(FlowClaim claim, std::string_view what) {
  switch (claim) {
    case FlowClaim::kClaimed:
      return "";
    case FlowClaim::kUnknown:
      return fmt::format("OAuth state mismatch: this {} is unknown, already used or from before a restart{}", what,
                         kStartAgain);
    case FlowClaim::kExpired:
      // The lifetime is shown in whole minutes, so a lifetime of 600 s reads as 10 minutes.
      return fmt::format("OAuth state expired: a sign-in must be finished within {} minutes{}",
                         kFlowLifetimeSeconds / 60, kStartAgain);
    case FlowClaim::kOtherBrowser:
      return fmt::format("OAuth state not from this browser: a sign-in must end in the browser that opened "
                         "/oauth/start, with cookies allowed for this server{}", kStartAgain);
  }
  return "";
}

}  // namespace

OAuthRoutes::OAuthRoutes(OAuthSettings settings, HttpClient& http, TokenKeeper& tokens, const Clock& clock)
    : settings_(std::move(settings)), http_(http), tokens_(tokens), clock_(clock) {}

// Asks the auth origin which accounts the fresh access token can reach. A failed request, an
// unreadable body and JSON that does not decode each come back as that error.
Result<std::vector<AccountEntry>> OAuthRoutes::fetchAccounts(const Context& context, const std::string& accessToken) {
  HttpRequest request{"GET", settings_.client.authOrigin + "/authorization.json",
                      {{"Authorization", "Bearer " + accessToken}, {"User-Agent", settings_.client.userAgent}}, ""};
  auto answer = fetch(http_, context, request);
  if (!answer) return answer.error();
  if (answer.value().bodyError) return *answer.value().bodyError;
  AuthorizationAnswer authorization;
  if (Status decoded = decodeJsonText(answer.value().body, authorization); !decoded) return decoded.error();
  return std::move(authorization.Accounts);
}

void OAuthRoutes::connect(Response& response, const PendingChoice& tokens, std::int64_t id, const std::string& name) {
  // The save's status is handed to the page rather than stopping it, so the page can report how
  // saving went.
  Status saved = tokens_.replace(TokenState{tokens.AccessToken, tokens.RefreshToken, tokens.ExpiresAt, id, name});
  writePage(response, 200, connectedPage(name, id, saved));
}

// Connects the pinned account, the only one, or asks the person to pick one of several.
void OAuthRoutes::connectOrAsk(Response& response, const Request& request, PendingChoice tokens) {
  const AccountChoices& offered = tokens.Accounts;
  // A login whose accounts are all of other products arrives here empty, because callback filters
  // through basecampAccounts.
  if (offered.empty()) {
    return writeText(response, 403,
                     "This login has no Basecamp account (only other products, such as HEY): sign in to "
                     "Basecamp with a login that has one and open /oauth/start again");
  }
  // With an account pinned in the settings, only that ID is accepted, compared as decimal text: a
  // pinned "42" matches ID 42, but "042" matches nothing.
  if (!settings_.accountID.empty()) {
    for (const auto& [id, name] : offered) {
      if (std::to_string(id) == settings_.accountID) return connect(response, tokens, id, name);
    }
    return writeText(response, 403, fmt::format("This login has no Basecamp account {} (BASECAMP_ACCOUNT_ID); "
                                                "its Basecamp accounts are {}",
                                                settings_.accountID, listAccounts(offered)));
  }
  if (offered.size() == 1) return connect(response, tokens, offered[0].first, offered[0].second);
  auto key = randomHex(24);
  if (!key) return writeText(response, 500, key.error().text);
  // The page must be built before the tokens are moved into flows_, because offered refers to
  // tokens.Accounts.
  std::string page = choicePage(key.value(), offered);
  // The key on the page and this browser's cookie must come back together in chooseAccount's POST.
  flows_.awaitChoice(key.value(), flowCookieOf(request), std::move(tokens), clock_.unixSeconds());
  writePage(response, 200, std::move(page));
}

std::vector<AccountEntry> basecampAccounts(const std::vector<AccountEntry>& accounts) {
  std::vector<AccountEntry> found;
  for (const auto& account : accounts) {
    // An account counts if its product contains "bc3" or its address contains the API host label,
    // both compared in lower case. An entry with ID 0 is dropped either way.
    bool basecamp = toLowerSimple(account.Product).find("bc3") != std::string::npos ||
                    toLowerSimple(account.Href).find(kAPIHostLabel) != std::string::npos;
    if (basecamp && account.ID != 0) found.push_back(account);
  }
  return found;
}

std::string connectHint(const OAuthSettings& settings) {
  // With no key set, the plain start address is enough, because presentsKey then lets any request
  // through.
  if (settings.key.empty()) return fmt::format("Connect Basecamp: open {}/oauth/start", settings.publicURL);
  return fmt::format("Connect Basecamp: open {}/oauth/start?key=KEY with KEY the server's MCP_API_KEY "
                     "(kept out of this log)", settings.publicURL);
}

void OAuthRoutes::start(Response& response, const Request& request) {
  if (!presentsKey(settings_, request)) {
    return writeText(response, 401, "Connecting Basecamp needs the server's key: open /oauth/start?key=KEY "
                                    "with KEY the server's MCP_API_KEY");
  }
  if (settings_.client.clientID.empty() || settings_.client.clientSecret.empty()) {
    return writeText(response, 500, "BASECAMP_CLIENT_ID and BASECAMP_CLIENT_SECRET are required");
  }
  // These headers go out before the redirect below as well. They keep a start address that may
  // carry ?key= out of caches and referrers.
  response.setHeader("Cache-Control", "no-store");
  response.setHeader("Referrer-Policy", "no-referrer");
  // Moving to the redirect URI's host happens before any state is made, so the cookie is set on
  // the host the callback will reach.
  if (auto there = startOnRedirectHost(settings_, request)) {
    response.status = 302;
    response.setHeader("Location", *there);
    return;
  }
  // These are two separate random values. The state travels through Basecamp in the URL, while the
  // browser value stays in the cookie, and the callback must present both.
  auto state = randomHex(24);
  auto browser = randomHex(16);
  if (!state || !browser) return writeText(response, 500, "the random source cannot deliver");
  flows_.beginAuthorization(state.value(), browser.value(), clock_.unixSeconds());
  std::string query = encodeForm({{"response_type", "code"},
                                  {"client_id", settings_.client.clientID},
                                  {"redirect_uri", settings_.redirectURI},
                                  {"state", state.value()}});
  std::string location = settings_.client.authOrigin + "/authorization/new?" + query;
  response.status = 302;
  response.setHeader("Location", location);
  response.setHeader("Set-Cookie", flowCookie(settings_, browser.value()));
  response.setHeader("Content-Type", "text/html; charset=utf-8");
  // A short link body for clients that do not follow the 302 themselves. The location is escaped
  // because its query holds & separators.
  response.body = "<a href=\"" + escapeHTML(location) + "\">Found</a>.\n\n";
}

void OAuthRoutes::callback(Response& response, const Request& request) {
  std::string state = firstQueryValue(request.rawQuery, "state");
  // The state is claimed before the code is read, so no request to Basecamp is made for an
  // unknown, expired or foreign state.
  FlowClaim claim = flows_.claimAuthorization(state, flowCookieOf(request), clock_.unixSeconds());
  if (claim != FlowClaim::kClaimed) return writeText(response, 400, refusal(claim, "sign-in"));
  std::string code = firstQueryValue(request.rawQuery, "code");
  if (code.empty()) return writeText(response, 400, "Missing OAuth code");

  // Trades the one-time code for tokens, sending the same settings_.redirectURI that start put in
  // the authorization address.
  auto tokens = requestTokens(http_, settings_.client, *request.context,
                              {{"grant_type", "authorization_code"},
                               {"client_id", settings_.client.clientID},
                               {"client_secret", settings_.client.clientSecret},
                               {"redirect_uri", settings_.redirectURI},
                               {"code", code}},
                              "");
  if (!tokens) return writeText(response, 500, tokens.error().text);
  auto accounts = fetchAccounts(*request.context, tokens.value().AccessToken);
  if (!accounts) return writeText(response, 500, accounts.error().text);

  // The expiry is stored as an absolute time. At now 1,000 with ExpiresIn 7,200 it becomes 8,200,
  // saturating rather than overflowing; a zero or negative ExpiresIn is stored as 0.
  std::int64_t expiresIn = tokens.value().ExpiresIn;
  PendingChoice connection{tokens.value().AccessToken, tokens.value().RefreshToken,
                           expiresIn > 0 ? saturatingAdd(clock_.unixSeconds(), expiresIn) : 0, {}};
  // Only Basecamp 3 accounts with an ID are offered, kept as (ID, name) pairs in list order.
  for (const auto& account : basecampAccounts(accounts.value())) connection.Accounts.emplace_back(account.ID, account.Name);
  connectOrAsk(response, request, std::move(connection));
}

void OAuthRoutes::chooseAccount(Response& response, const Request& request) {
  if (request.method != "POST") {
    response.setHeader("Allow", "POST");
    return writeText(response, 405, "Choose the account on the page of /oauth/callback");
  }
  auto body = request.readBody();
  if (!body) return writeText(response, 400, body.error().text);
  PendingChoice choice;
  // The pending choice is found by the page's key together with this browser's cookie. On
  // kClaimed, choice holds the tokens and accounts kept at awaitChoice.
  FlowClaim claim = flows_.claimChoice(firstQueryValue(body.value(), "choice"), flowCookieOf(request),
                                               clock_.unixSeconds(), choice);
  if (claim != FlowClaim::kClaimed) return writeText(response, 400, refusal(claim, "choice of account"));
  // The picked ID is matched as decimal text against the offered accounts only. An account that
  // was not offered cannot be connected by editing the form.
  std::string picked = firstQueryValue(body.value(), "account");
  for (const auto& [id, name] : choice.Accounts) {
    if (std::to_string(id) == picked) return connect(response, choice, id, name);
  }
  writeText(response, 400, fmt::format("Not one of the accounts offered: {}{}", listAccounts(choice.Accounts),
                                       kStartAgain));
}
