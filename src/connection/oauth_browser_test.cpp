/*
 * Table tests for two helpers of the browser side of a sign-in: reading the flow cookie out of a
 * request's Cookie header, and deciding whether a request to begin a sign-in must first be sent on
 * to the host named by the configured redirect URI. Each table row is checked on its own, with its
 * name printed on failure.
 */
#include "connection/oauth_browser.h"

#include <gtest/gtest.h>

namespace {

// Builds a request that carries only the given headers and raw query, the two parts the helpers
// read.
Request withHeaders(HeaderList headers, std::string rawQuery = "") {
  Request request;
  request.headers = std::move(headers);
  request.rawQuery = std::move(rawQuery);
  return request;
}

TEST(OAuthBrowser, FlowCookieOf) {
  struct Case {
    const char* name;
    const char* cookies;
    const char* value;
  };
  const Case cases[] = {
      {"alone", "quillmere_oauth=abc", "abc"},
      {"among others", "a=1; quillmere_oauth=abc; b=2", "abc"},
      {"a longer name", "xquillmere_oauth=bad; quillmere_oauth_x=bad", ""},
      {"no blank after the semicolon", "a=1;quillmere_oauth=abc", "abc"},
      {"the first of two", "quillmere_oauth=one; quillmere_oauth=two", "one"},
      {"none", "", ""},
  };
  // The rows show that the cookie name must match exactly (a longer name or one with a prefix
  // gives ""), that the space after a semicolon is optional, and that the first of two cookies
  // with that name wins.
  for (const auto& c : cases) {
    EXPECT_EQ(flowCookieOf(withHeaders({{"Cookie", c.cookies}})), c.value) << c.name;
  }
}

TEST(OAuthBrowser, StartOnRedirectHost) {
  struct Case {
    const char* name;
    const char* redirect;
    const char* host;
    const char* query;
    const char* moved;  // "": stays
  };
  // Port differences alone never move the request. When the host differs, the query is kept and
  // gets moved=1 added, and a request already carrying moved=1 stays, so the browser cannot bounce
  // forever. A redirect ending in /oauth/callback keeps its path prefix and drops its own query.
  // Any other redirect URI sends the browser to /oauth/start at the root, with port 443 written
  // out.
  const Case cases[] = {
      {"same host", "http://127.0.0.1:3100/oauth/callback", "127.0.0.1:3100", "", ""},
      {"same host, other port", "http://127.0.0.1:3100/oauth/callback", "127.0.0.1:9", "", ""},
      {"localhost", "http://127.0.0.1:3100/oauth/callback", "localhost:3100", "key=k",
       "http://127.0.0.1:3100/oauth/start?key=k&moved=1"},
      {"IPv6 loopback", "http://[::1]:3100/oauth/callback", "[::1]:3100", "", ""},
      {"to IPv6", "http://[::1]:3100/oauth/callback", "127.0.0.1:3100", "", "http://[::1]:3100/oauth/start?moved=1"},
      {"behind a proxy with a path", "https://h.test/mcp/oauth/callback?x=1", "127.0.0.1:3100", "",
       "https://h.test/mcp/oauth/start?moved=1"},
      {"a redirect URI of its own", "https://h.test/back", "127.0.0.1", "", "https://h.test:443/oauth/start?moved=1"},
      {"moved once already", "http://127.0.0.1:3100/oauth/callback", "localhost", "moved=1", ""},
      {"no Host", "http://127.0.0.1:3100/oauth/callback", "", "", ""},
      {"a redirect URI without a host", "/oauth/callback", "localhost", "", ""},
  };
  for (const auto& c : cases) {
    OAuthSettings settings;
    settings.redirectURI = c.redirect;
    HeaderList headers;
    // An empty host in a row means the request has no Host header at all, not an empty one.
    if (*c.host) headers.emplace_back("Host", c.host);
    auto moved = startOnRedirectHost(settings, withHeaders(headers, c.query));
    EXPECT_EQ(moved.value_or(""), c.moved) << c.name;
  }
}

}  // namespace
