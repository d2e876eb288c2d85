/*
 * Tests the router's path cleaning, redirects, exact matching and per-route policy without a
 * server. Each test builds a Request by hand, calls find, and then either runs the returned
 * route's handler and reads the Response it filled in, or calls the route's policy callbacks the
 * way the HTTP server would. An unset callback is read as the router's default.
 */
#include "server/router.h"

#include <gtest/gtest.h>

TEST(Router, CleanPath) {
  struct Case {
    const char* path;
    const char* expected;
  };
  // Covers collapsed slashes, a ".." that climbs above the root (it stays "/"), a trailing slash
  // that cleaning keeps, and a trailing "." segment that goes without leaving a slash: "/a/."
  // becomes "/a".
  const Case cases[] = {{"/mcp", "/mcp"},       {"//mcp", "/mcp"},   {"/a/../mcp", "/mcp"},
                        {"/./health", "/health"}, {"/mcp/", "/mcp/"}, {"/a//b/", "/a/b/"},
                        {"/..", "/"},            {"/", "/"},          {"/a/.", "/a"}};
  for (const auto& c : cases) EXPECT_EQ(cleanPath(c.path), c.expected) << c.path;
}

// A path is redirected exactly when cleaning would change it.
TEST(Router, RedirectsOnlyPathsThatCleaningChanges) {
  Router router;
  // Dots that are not whole segments ("/.x", "/...", "/a/..b") are left alone, so these paths must
  // reach 404, not 301.
  const char* paths[] = {"/mcp", "/", "/.x", "/...", "/a.", "/a/..b", "/x/.../y", "/a/b/", "/a/./b",
                         "/a/..",  "/.", "//", "/..", "/a/../", "/a//"};
  for (const char* path : paths) {
    Request request;
    request.method = "GET";
    request.path = path;
    Response response;
    router.find(request).handler(response, request);
    // No route is registered, so a path that cleaning leaves unchanged can only end at the
    // not-found route.
    EXPECT_EQ(response.status, cleanPath(path) == path ? 404 : 301) << path;
  }
}

TEST(Router, ExactPathsRedirectsAndNotFound) {
  Router router;
  int hits = 0;
  router.handle("/mcp", [&](Response&, const Request&) { ++hits; });
  auto serve = [&](const char* method, const char* path, const char* query = "") {
    Request request;
    request.method = method;
    request.path = path;
    request.rawQuery = query;
    Response response;
    router.find(request).handler(response, request);
    return response;
  };
  // An unknown method still reaches the handler, because method plays no part; a handler that sets
  // no status leaves it at 200.
  EXPECT_EQ(serve("FOO", "/mcp").status, 200);
  EXPECT_EQ(hits, 1);
  // Cleaning keeps the trailing slash, so "/mcp/" is neither redirected nor equal to "/mcp".
  Response notFound = serve("GET", "/mcp/");
  EXPECT_EQ(notFound.status, 404);
  EXPECT_EQ(notFound.body, "404 page not found\n");
  // The query is appended to the Location as received, still percent-encoded.
  Response moved = serve("POST", "//mcp", "key=a%20b");
  EXPECT_EQ(moved.status, 301);
  EXPECT_EQ(moved.header("Location"), "/mcp?key=a%20b");
  Response page = serve("GET", "//mcp", "x=\"><script>alert(1)</script>");
  EXPECT_EQ(page.header("Location"), "/mcp?x=\"><script>alert(1)</script>");
  // The Location header carries the query unescaped, but the link in the body turns quotes and
  // angle brackets into HTML entities, so the page cannot run the query as markup.
  EXPECT_EQ(page.body, "<a href=\"/mcp?x=&#34;&gt;&lt;script&gt;alert(1)&lt;/script&gt;\">Moved Permanently</a>.\n\n");
  // CONNECT is never redirected, and "//mcp" matches no route byte for byte, so it gets 404.
  EXPECT_EQ(serve("CONNECT", "//mcp").status, 404);
  Response asterisk = serve("OPTIONS", "*");
  EXPECT_EQ(asterisk.status, 404);
  // "*" is not rooted and gets a plain 404 with no Location header.
  EXPECT_EQ(asterisk.header("Location"), "");
}

// The route found carries its own policy; the router's redirect and "not found" admit everyone and
// read no body.
TEST(Router, PolicyOfTheRouteReached) {
  Router router;
  // A null admit lets every request in, and this readsBody says yes to every one.
  router.handle("/body", [](Response&, const Request&) {}, {nullptr, [](const Request&) { return true; }});
  // The admit callback writes 421 even when it admits. The test asks readsBody even of a refused
  // POST, so that case expects true, though the server never asks it of a refused request.
  router.handle("/guarded", [](Response&, const Request&) {},
                {[](Response& w, const Request& r) {
                   w.status = 421;
                   return r.method == "GET";
                 },
                 [](const Request& r) { return r.method == "POST"; }});
  router.handle("/plain", [](Response&, const Request&) {});
  struct Case {
    const char* name;
    const char* method;
    const char* path;
    bool admitted;
    bool readsBody;
  };
  const Case cases[] = {
      {"route that reads its body", "POST", "/body", true, true},
      {"guarded route admits", "GET", "/guarded", true, false},
      {"guarded route refuses", "POST", "/guarded", false, true},
      {"route without a policy", "POST", "/plain", true, false},
      {"redirected path", "POST", "//body", true, false},
      {"CONNECT to a clean path", "CONNECT", "/body", true, true},
      {"CONNECT is never redirected, nor routed", "CONNECT", "//body", true, false},
      {"unknown path", "POST", "/nowhere", true, false},
  };
  for (const auto& c : cases) {
    Request request;
    request.method = c.method;
    request.path = c.path;
    const RoutePolicy& policy = router.find(request).policy;
    Response response;
    // An unset admit counts as admitted, and an unset readsBody counts as no body.
    EXPECT_EQ(!policy.admit || policy.admit(response, request), c.admitted) << c.name;
    EXPECT_EQ(policy.readsBody && policy.readsBody(request), c.readsBody) << c.name;
  }
}
