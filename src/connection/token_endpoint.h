#pragma once
// The authorization server's token endpoint: an authorization code or a refresh token in, tokens
// out. Every request carries the configured User-Agent.

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/context.h"
#include "platform/http_client.h"
#include "platform/result.h"

// This server as a client of the authorization server.
struct OAuthClient {
  std::string authOrigin;  // where the authorization server lives; a local fake in tests
  std::string clientID;
  std::string clientSecret;
  std::string userAgent;
};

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

// POSTs a form to the token endpoint and decodes the tokens of its answer. An answer outside
// 200-299 fails with `refusalPrefix` followed by an excerpt of the answer's body, and sets
// `*refusedForGood` (when given) for 400 and 401, the endpoint's way of saying that the grant is
// no longer good. An answer without an access token fails too: no token is no connection.
Result<TokenAnswer> requestTokens(HttpClient& http, const OAuthClient& client, const Context& context,
                                  std::vector<std::pair<std::string, std::string>> form,
                                  std::string_view refusalPrefix, bool* refusedForGood = nullptr);
