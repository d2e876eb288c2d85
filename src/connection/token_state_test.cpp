/*
 * Tests how the token file is laid out, saved, loaded and cleaned up, and how Basecamp accounts
 * are picked from an account list. Each file test builds a fresh keeper over a scratch path with
 * keeperAt, saves with replace or reads with load, then inspects the disk with stat, lstat and
 * directory listings. The keeper's HTTP client is a fake that these tests never reach, since
 * nothing here refreshes.
 */
#include "connection/token_state.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "connection/oauth.h"
#include "connection/token_keeper.h"
#include "testing/fake_http_client.h"
#include "testing/scratch_dir.h"

namespace {

// A keeper of the token file at `path` that never reaches a token endpoint.
std::unique_ptr<TokenKeeper> keeperAt(const std::filesystem::path& path) {
  // Static, so the one fake lives for the whole run and outlives every keeper made here.
  static FakeHttpClient unused;
  return std::make_unique<TokenKeeper>(unused, Clock::system(), TokenKeeperSettings{path.string(), {}, ""});
}

TEST(TokenFile, Layout) {
  EXPECT_EQ(encodeTokenFile(TokenState{"a<b", "", 0, 7, "R&D"}),
            "{\n  \"access_token\": \"a\\u003cb\",\n  \"refresh_token\": \"\",\n  \"expires_at\": 0,\n"
            "  \"account_id\": 7,\n  \"account_name\": \"R\\u0026D\"\n}");
}

TEST(TokenFile, SaveCreatesPrivateDirectoryAndFileAndLoadsBack) {
  ScratchDir scratch;
  ASSERT_FALSE(scratch.path().empty());
  const auto& root = scratch.path();
  const auto file = root / "a" / "b" / "token.json";
  auto keeper = keeperAt(file);
  // The mask is read before saving because the directory's expected mode is 0700 less the mask;
  // with a mask of 022 that stays 0700.
  const mode_t mask = currentUmask();
  ASSERT_TRUE(keeper->replace(TokenState{"tok", "ref", 99, 5, "R&D"}).ok());
  struct stat info {};
  ASSERT_EQ(::stat(file.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u & ~mask);
  ASSERT_EQ(::stat((root / "a").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u & ~mask);
  // One entry in b means the save's temporary file was renamed into token.json and nothing else
  // was left.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(root / "a" / "b"), {}), 1);

  // A second keeper reads the file from disk, so the values checked here cannot come from the
  // first keeper's memory.
  auto loaded = keeperAt(file);
  ASSERT_TRUE(loaded->load().ok());
  EXPECT_EQ(loaded->current().AccountName, "R&D");
  EXPECT_EQ(loaded->current().ExpiresAt, 99);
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
  // Decoding fills fields in place: "partial" keeps defaults for absent members; "wrong type"
  // fails yet keeps "t" and "n", even though account_name comes after the bad expires_at; "null"
  // loads as the empty state.
  const Case cases[] = {
      {"partial", R"({"access_token":"t","account_id":3})", true, {"t", "", 0, 3, ""}},
      {"wrong type", R"({"access_token":"t","expires_at":"soon","account_name":"n"})", false, {"t", "", 0, 0, "n"}},
      {"not JSON", "nope", false, {}},
      {"array", R"([{"access_token":"t"}])", false, {}},
      {"null", "null", true, {}},
  };
  for (const auto& c : cases) {
    // Every case overwrites the same file and gets a new keeper, so no state carries over between
    // cases.
    std::ofstream(path) << c.contents;
    auto keeper = keeperAt(path);
    EXPECT_EQ(keeper->load().ok(), c.ok) << c.name;
    EXPECT_EQ(encodeTokenFile(keeper->current()), encodeTokenFile(c.expected)) << c.name;
  }
}

TEST(TokenFile, SaveIsPrivateWhateverWasThere) {
  ScratchDir scratch;
  ASSERT_FALSE(scratch.path().empty());
  auto path = scratch.path() / "token.json";
  auto bait = scratch.path() / "bait";
  std::ofstream(bait) << "not yours";
  std::ofstream(path) << "{}";
  ASSERT_EQ(::chmod(path.c_str(), 0644), 0);
  // A link at a fixed temporary-looking name: mkostemp creates a unique name exclusively, so the
  // save never writes through it to the bait.
  std::filesystem::create_symlink(bait, scratch.path() / "token.json.tmp");
  // Saving does not remove leftovers, and this name has only three characters after the prefix, so
  // it stays and is counted below.
  std::ofstream(scratch.path() / ".token.json.tmp") << "left over";
  auto keeper = keeperAt(path);
  // With the mask at zero, only the save's own fchmod can make the mode 0600; the 07777 check
  // below also rules out setuid, setgid and sticky bits.
  const mode_t before = ::umask(0);
  Status saved = keeper->replace(TokenState{"tok", "ref", 0, 5, "Co"});
  ::umask(before);
  ASSERT_TRUE(saved.ok()) << saved.error().text;
  struct stat info {};
  ASSERT_EQ(::lstat(path.c_str(), &info), 0);
  EXPECT_TRUE(S_ISREG(info.st_mode));
  EXPECT_EQ(info.st_mode & 07777, 0600u);
  std::ifstream in(bait);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text, "not yours");
  // The token file, the bait, the link and the leftover: no temporary file of this save remains.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(scratch.path()), {}), 4);  // the token file, the bait, the link and the leftover: nothing more
}

TEST(TokenFile, LoadRemovesWhatCrashedSavesLeft) {
  ScratchDir scratch;
  ASSERT_FALSE(scratch.path().empty());
  const auto& dir = scratch.path();
  std::ofstream(dir / "token.json") << R"({"access_token":"t","account_id":3})";
  // This name is the prefix plus exactly six characters and is a regular file of this user, so
  // load removes it.
  std::ofstream(dir / ".token.json.a1B2c3") << "a save cut short";
  std::ofstream(dir / ".token.json.tmp") << "not one of ours";
  std::ofstream(dir / ".other.json.a1B2c3") << "another file's";
  // A link whose name matches is lstat'ed as a link, not a regular file, so it stays, and
  // token.json behind it stays too.
  std::filesystem::create_symlink(dir / "token.json", dir / ".token.json.zzzzzz");
  auto keeper = keeperAt(dir / "token.json");
  ASSERT_TRUE(keeper->load().ok());
  EXPECT_EQ(keeper->current().AccessToken, "t");
  EXPECT_FALSE(std::filesystem::exists(dir / ".token.json.a1B2c3"));
  EXPECT_TRUE(std::filesystem::exists(dir / ".token.json.tmp"));
  EXPECT_TRUE(std::filesystem::exists(dir / ".other.json.a1B2c3"));
  EXPECT_TRUE(std::filesystem::is_symlink(dir / ".token.json.zzzzzz"));
}

TEST(TokenFile, FailedSaveKeepsTheStateAndSaysWhy) {
  ScratchDir scratch;
  ASSERT_FALSE(scratch.path().empty());
  std::ofstream(scratch.path() / "blocker") << "a file";
  // The parent is a regular file: mkdir on it fails with EEXIST and is passed over, then stat
  // shows it is not a directory, so the error names "blocker".
  auto keeper = keeperAt(scratch.path() / "blocker" / "token.json");
  Status saved = keeper->replace(TokenState{"tok", "ref", 0, 5, "Co"});
  ASSERT_FALSE(saved.ok());
  EXPECT_NE(saved.error().text.find("blocker"), std::string::npos) << saved.error().text;
  // The new state is expected in memory even though writing it to disk failed.
  EXPECT_EQ(keeper->current().AccessToken, "tok");
}

// The cases expect matching on the product regardless of case or on the API host, dropping an id
// of 0, and keeping the input order ({1, 2} from ids 1, 3, 2).
TEST(OAuth, BasecampAccounts) {
  struct Case {
    const char* name;
    std::vector<AccountEntry> accounts;
    std::vector<std::int64_t> found;
  };
  const Case cases[] = {
      {"second is BC3", {{1, "a", "bcx", "https://x/1"}, {2, "b", "BC3", ""}}, {2}},
      {"by API host", {{1, "a", "", ""}, {2, "b", "", "https://3.BasecampAPI.com/2"}}, {2}},
      {"only HEY", {{1, "a", "hey", "https://app.hey.com/1"}}, {}},
      {"two Basecamp accounts", {{1, "a", "bc3", ""}, {3, "h", "hey", ""}, {2, "b", "bc3", ""}}, {1, 2}},
      {"match without id", {{1, "a", "", ""}, {0, "b", "bc3", ""}}, {}},
      {"empty", {}, {}},
  };
  for (const auto& c : cases) {
    std::vector<std::int64_t> found;
    for (const auto& account : basecampAccounts(c.accounts)) found.push_back(account.ID);
    EXPECT_EQ(found, c.found) << c.name;
  }
}

}  // namespace
