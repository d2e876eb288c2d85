#include "connection/token_state.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "connection/app.h"
#include "connection/oauth.h"
#include "platform/scratch_dir.h"

namespace {

TEST(TokenFile, Layout) {
  EXPECT_EQ(encodeTokenFile(TokenState{"a<b", "", 0, 7, "R&D"}),
            "{\n  \"access_token\": \"a\\u003cb\",\n  \"refresh_token\": \"\",\n  \"expires_at\": 0,\n"
            "  \"account_id\": 7,\n  \"account_name\": \"R\\u0026D\"\n}");
}

TEST(TokenFile, SaveCreatesPrivateDirectoryAndFileAndLoadsBack) {
  ScratchDir scratch;
  ASSERT_FALSE(scratch.path().empty());
  auto root = scratch.path();
  App app;
  app.cfg.TokenFile = (root / "a" / "b" / "token.json").string();
  const mode_t mask = currentUmask();
  setToken(app, "tok", "ref", 99, 5, "R&D");
  struct stat info {};
  ASSERT_EQ(::stat(app.cfg.TokenFile.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u & ~mask);
  ASSERT_EQ(::stat((root / "a").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u & ~mask);
  EXPECT_FALSE(std::filesystem::exists(app.cfg.TokenFile + ".tmp"));

  App loaded;
  loaded.cfg.TokenFile = app.cfg.TokenFile;
  ASSERT_TRUE(loadToken(loaded).ok());
  EXPECT_EQ(loaded.tokens.get().AccountName, "R&D");
  EXPECT_EQ(loaded.tokens.get().ExpiresAt, 99);
}

TEST(TokenFile, LoadKeepsWhatItCan) {
  ScratchDir scratch;
  ASSERT_FALSE(scratch.path().empty());
  auto path = scratch.path() / "token.json";
  struct Case {
    const char* name;
    const char* contents;
    bool ok;
    TokenState expected;
  };
  const Case cases[] = {
      {"partial", R"({"access_token":"t","account_id":3})", true, {"t", "", 0, 3, ""}},
      {"wrong type", R"({"access_token":"t","expires_at":"soon","account_name":"n"})", false, {"t", "", 0, 0, "n"}},
      {"not JSON", "nope", false, {}},
      {"array", R"([{"access_token":"t"}])", false, {}},
      {"null", "null", true, {}},
  };
  for (const auto& c : cases) {
    std::ofstream(path) << c.contents;
    App app;
    app.cfg.TokenFile = path.string();
    EXPECT_EQ(loadToken(app).ok(), c.ok) << c.name;
    EXPECT_EQ(app.tokens.encode(), encodeTokenFile(c.expected)) << c.name;
  }
}

TEST(OAuth, AccountChoice) {
  struct Case {
    const char* name;
    std::vector<AccountEntry> accounts;
    std::int64_t chosen;  // 0: none
  };
  const Case cases[] = {
      {"second is BC3", {{1, "a", "bcx", "https://x/1"}, {2, "b", "BC3", ""}}, 2},
      {"by API host", {{1, "a", "", ""}, {2, "b", "", "https://3.BasecampAPI.com/2"}}, 2},
      {"none matches", {{1, "a", "hq", ""}, {2, "b", "hq", ""}}, 1},
      {"match without id", {{1, "a", "", ""}, {0, "b", "bc3", ""}}, 1},
      {"first has no id", {{0, "a", "", ""}}, 0},
      {"empty", {}, 0},
  };
  for (const auto& c : cases) {
    const AccountEntry* account = chooseAccount(c.accounts);
    EXPECT_EQ(account ? account->ID : 0, c.chosen) << c.name;
  }
}

}  // namespace
