#pragma once
// Connecting a Basecamp account in the browser (OAuth 2 authorization-code flow).
//
// "/oauth/start" (which needs the server's key when one is set) begins a sign-in: it gives the
// browser a cookie and sends it to Basecamp with a fresh state. "/oauth/callback" goes on only
// for a state that is pending, used once, less than ten minutes old and presented with the cookie
// of the browser that began it; it exchanges the code for tokens and connects the login's
// Basecamp account. When the login has several, the page asks which one, and "/oauth/account"
// (a POST from that page, with the same cookie) connects the one chosen. Nothing reaches the token
// state or the token file before an account is connected.

#include <cstdint>
#include <string>
#include <vector>

#include "connection/oauth_flows.h"
#include "connection/oauth_settings.h"
#include "connection/token_keeper.h"
#include "platform/clock.h"
#include "platform/http_client.h"
#include "platform/http_message.h"

// The start-up log line naming the address at which to connect an account. It never holds the
// key itself, as the log may be read by others: it names where the key is set instead.
std::string connectHint(const OAuthSettings& settings);

struct AccountEntry {
  std::int64_t ID = 0;
  std::string Name;
  std::string Product;
  std::string Href;

  template <class Self, class Visitor>
  static void describe(Self& self, Visitor& field) {
    field("id", self.ID);
    field("name", self.Name);
    field("product", self.Product);
    field("href", self.Href);
  }
};

// The Basecamp 3 accounts of a login (by product or API address) that have an ID, in list order.
// Accounts of other products (HEY, Basecamp 2) are never among them.
std::vector<AccountEntry> basecampAccounts(const std::vector<AccountEntry>& accounts);

// The three OAuth routes and the sign-ins under way between them. A connection made here goes to
// the token keeper. Thread-safe; `http`, `tokens` and `clock` must outlive the routes.
class OAuthRoutes {
 public:
  OAuthRoutes(OAuthSettings settings, HttpClient& http, TokenKeeper& tokens, const Clock& clock);

  void start(Response& response, const Request& request);
  void callback(Response& response, const Request& request);
  void chooseAccount(Response& response, const Request& request);

 private:
  Result<std::vector<AccountEntry>> fetchAccounts(const Context& context, const std::string& accessToken);
  void connect(Response& response, const PendingChoice& tokens, std::int64_t id, const std::string& name);
  void connectOrAsk(Response& response, const Request& request, PendingChoice tokens);

  const OAuthSettings settings_;
  HttpClient& http_;
  TokenKeeper& tokens_;
  const Clock& clock_;
  OAuthFlows flows_;
};
