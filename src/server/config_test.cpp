/*
 * Tests readConfig and checkSettings through configOf, which hands readConfig a map in place of
 * the process environment. The tests check that each reader's piece of Settings carries the set or
 * default values. They also check that a setting that does not read is refused with its variable
 * named first, and they cover the cache size's default and its zero.
 */
#include "server/config.h"

#include <gtest/gtest.h>

#include <map>

namespace {

Config configOf(std::map<std::string, std::string> variables) {
  // operator[] gives "" for a name not in the map, which is how an unset variable reads.
  return readConfig([&variables](const char* name) { return variables[name]; });
}

TEST(CheckSettings, EachReaderGetsItsPiece) {
  auto settings = checkSettings(configOf({{"PORT", "4100"},
                                          {"MCP_API_KEY", "k"},
                                          {"BASECAMP_CLIENT_ID", "id"},
                                          {"BASECAMP_CLIENT_SECRET", "secret"},
                                          {"TOKEN_FILE", "t.json"},
                                          {"BASECAMP_ACCOUNT_ID", "99"},
                                          {"BASECAMP_RATE_LIMIT", "5/1s"},
                                          {"TOOL_CALL_TIMEOUT", "1500ms"},
                                          {"BASECAMP_CACHE_MIB", "3"}}));
  ASSERT_TRUE(settings.ok()) << settings.error().text;
  const Settings& s = settings.value();
  // PUBLIC_URL is unset, so its default comes from PORT, and the redirect URI's default comes from
  // that.
  EXPECT_EQ(s.publicURL, "http://127.0.0.1:4100");
  EXPECT_EQ(s.mcp.key, "k");
  EXPECT_EQ(s.mcp.publicURL, s.publicURL);
  EXPECT_EQ(s.toolCallTimeout, std::chrono::milliseconds(1500));
  EXPECT_EQ(s.rateLimit.requests, 5);
  EXPECT_EQ(s.cacheBytes, 3u * 1024 * 1024);
  EXPECT_EQ(s.basecamp.apiOrigin, "https://3.basecampapi.com");
  EXPECT_EQ(s.basecamp.appOrigin, "https://3.basecamp.com");
  // With MCP_TOOLSETS unset, its default "reports" turns on reports alone.
  EXPECT_TRUE(s.toolsets.reports);
  EXPECT_FALSE(s.toolsets.account);
  EXPECT_EQ(s.tokens.tokenFile, "t.json");
  EXPECT_EQ(s.tokens.client.clientSecret, "secret");
  EXPECT_EQ(s.oauth.redirectURI, "http://127.0.0.1:4100/oauth/callback");
  EXPECT_EQ(s.oauth.accountID, "99");
  EXPECT_EQ(s.oauth.client.userAgent, s.basecamp.userAgent);
}

TEST(CheckSettings, ASettingThatDoesNotReadIsNamed) {
  struct Row {
    const char* variable;
    const char* value;
  };
  // Each row sets one variable to a value its parser refuses, while every other variable keeps its
  // default, so only that one variable can fail. "65537" is one over kLargestCacheMiB.
  const Row rows[] = {{"BASECAMP_RATE_LIMIT", "fifty"}, {"TOOL_CALL_TIMEOUT", "2m"}, {"TOOL_CALL_TIMEOUT", "soon"},
                      {"MCP_TOOLSETS", "reports,calendar"},
                      {"BASECAMP_CACHE_MIB", "-1"},         {"BASECAMP_CACHE_MIB", "32MiB"},
                      {"BASECAMP_CACHE_MIB", "65537"}};
  for (const auto& row : rows) {
    auto settings = checkSettings(configOf({{row.variable, row.value}}));
    ASSERT_FALSE(settings.ok()) << row.variable << "=" << row.value;
    // checkSettings puts the variable's name and ": " in front of the parser's error text.
    EXPECT_TRUE(settings.error().text.starts_with(std::string(row.variable) + ": ")) << settings.error().text;
  }
}

TEST(CheckSettings, CacheSizeDefaultsTo32MiBAndZeroTurnsItOff) {
  auto defaults = checkSettings(configOf({}));
  ASSERT_TRUE(defaults.ok()) << defaults.error().text;
  // With no variables set, the default "32" gives 32 × 1024 × 1024 = 33,554,432 bytes.
  EXPECT_EQ(defaults.value().cacheBytes, 32u * 1024 * 1024);
  auto off = checkSettings(configOf({{"BASECAMP_CACHE_MIB", "0"}}));
  ASSERT_TRUE(off.ok()) << off.error().text;
  EXPECT_EQ(off.value().cacheBytes, 0u);
}

}  // namespace
