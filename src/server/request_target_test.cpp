/*
 * Table-driven checks of parseRequestTarget. Characters that browsers leave unescaped and invalid
 * escapes are accepted as sent. Valid escapes in the path are decoded, and the query stays raw.
 * Targets that are in neither origin nor absolute form are refused.
 */
#include "server/request_target.h"

#include <gtest/gtest.h>

namespace {

TEST(RequestTarget, AcceptedTargets) {
  struct Case {
    const char* name;
    std::string_view target;
    const char* path;
    const char* rawQuery;
  };
  // The split at "?" comes before decoding, so "%3F" becomes a "?" inside the path and never
  // starts the query. An absolute-form target with no path yields "/".
  const Case cases[] = {
      {"plain", "/health", "/health", ""},
      {"query kept raw", "/mcp?key=a+b%2Bc&x=1", "/mcp", "key=a+b%2Bc&x=1"},
      {"pipe in the query", "/mcp?key=ab|cd", "/mcp", "key=ab|cd"},
      {"brackets in the query", "/health?ids[]=1", "/health", "ids[]=1"},
      {"braces in the query", "/health?x={}", "/health", "x={}"},
      {"lone percent in the query", "/health?pct=100%", "/health", "pct=100%"},
      {"caret and backquote", "/health?a=^`", "/health", "a=^`"},
      {"raw UTF-8 path", "/h\xc3\xa9", "/h\xc3\xa9", ""},
      {"brackets in the path", "/he[a]lth", "/he[a]lth", ""},
      {"escapes decoded", "/a%20b%2fc%C3%A9", "/a b/c\xc3\xa9", ""},
      {"invalid escapes kept", "/a%zz%4%", "/a%zz%4%", ""},
      {"escape at the end", "/a%41", "/aA", ""},
      {"escaped question mark stays in the path", "/a%3Fb?c", "/a?b", "c"},
      {"only the first question mark splits", "/p?a?b", "/p", "a?b"},
      {"empty query", "/p?", "/p", ""},
      {"absolute form", "http://127.0.0.1:3100/mcp?key=k", "/mcp", "key=k"},
      {"absolute form without a path", "http://example.test", "/", ""},
      {"absolute form, query without a path", "https://h?q=1", "/", "q=1"},
      {"asterisk", "*", "*", ""},
  };
  for (const auto& c : cases) {
    auto parsed = parseRequestTarget(c.target);
    ASSERT_TRUE(parsed.has_value()) << c.name;
    EXPECT_EQ(parsed->path, c.path) << c.name;
    EXPECT_EQ(parsed->rawQuery, c.rawQuery) << c.name;
  }
}

TEST(RequestTarget, RefusedTargets) {
  // A bare host and port (the authority form CONNECT uses), a path without a leading "/", a lone
  // query and "**" are in neither form, so each yields nullopt.
  for (std::string_view target : {"", "health", "?x=1", "127.0.0.1:3100", "localhost:3100", "://h/p", "1http://h/",
                                  "ht tp://h/", "**"}) {
    EXPECT_FALSE(parseRequestTarget(target).has_value()) << target;
  }
}

}  // namespace
