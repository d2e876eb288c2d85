#pragma once
// Connecting a Basecamp account in the browser (OAuth 2 web-server flow). "/oauth/start" sends the
// browser to Basecamp with a fresh state; "/oauth/callback" checks the state, exchanges the code
// for tokens, picks the account and stores everything in the token state and the token file.

#include <string_view>
#include <utility>
#include <vector>

#include "connection/app.h"
#include "platform/http_message.h"

void oauthStart(App& app, Response& response, const Request& request);
void oauthCallback(App& app, Response& response, const Request& request);

// The token endpoint's answer, to an authorization code or to a refresh.
struct TokenAnswer {
  std::string AccessToken;
  std::string RefreshToken;
  std::int64_t ExpiresIn = 0;

  template <class Self, class Visitor>
  static void describe(Self& self, Visitor& field) {
    field("access_token", self.AccessToken);
    field("refresh_token", self.RefreshToken);
    field("expires_in", self.ExpiresIn);
  }
};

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

// POSTs a form to the token endpoint and decodes the tokens of its answer. An answer outside
// 200-299 fails with `refusalPrefix` followed by the answer's body.
Result<TokenAnswer> requestTokens(App& app, const Context& context,
                                  std::vector<std::pair<std::string, std::string>> form,
                                  std::string_view refusalPrefix);

// The account to use: the first Basecamp 3 account (by product or API address), else the first
// account; none (nullptr) when the list is empty or the choice has no ID.
const AccountEntry* chooseAccount(const std::vector<AccountEntry>& accounts);
