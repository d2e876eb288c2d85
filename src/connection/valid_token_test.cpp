/*
 * Tests validToken and renewRefusedToken against a fake HTTP client and a fixed clock. Each test
 * seeds the App's token state through connect, queues an answer for the token endpoint, calls the
 * function, then checks the returned token, the requests sent, the stored state and the token
 * file. One answer queued before a loop serves every request in it, so the count of sent requests
 * adds up across the cases of a loop. The token file lives in a scratch directory, so it exists
 * only once a refresh has been written.
 */
#include "connection/valid_token.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>

#include "connection/token_state.h"
#include "testing/fake_http_client.h"
#include "testing/scratch_dir.h"

namespace {

// Every expiry below is written relative to this fixed clock time, so the edges of the refresh
// margin fall on exact seconds.
constexpr std::int64_t kNow = 1'800'000'000;
// The fake answers by URL, so this must equal cfg.AuthOrigin set in SetUp followed by the token
// path.
const std::string kTokenEndpoint = "https://auth/authorization/token";

class ValidTokenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The token file path is built inside the scratch directory, so the test stops here if there
    // is none.
    ASSERT_FALSE(scratch.path().empty());
    app.cfg.AuthOrigin = "https://auth";
    app.cfg.BasecampClientID = "id";
    app.cfg.BasecampSecret = "secret";
    app.cfg.TokenFile = (scratch.path() / "token.json").string();
    app.cfg.UserAgent = "Quillmere-test (qa@example.test)";
    app.cfg.PublicURL = "http://127.0.0.1:3100";
    app.http = http;
    // The clock is a member declared before app, so it is built earlier and destroyed later than
    // the App that points to it.
    app.clock = &clock;
  }

  // Replaces the whole token state with access token "old", the given refresh token, and account
  // 42 "Acme". The refusal test shows it also clears the mark left by a refusal for good.
  void connect(std::int64_t expiresAt, std::string refreshToken = "refresh") {
    app.tokens.set(TokenState{"old", std::move(refreshToken), expiresAt, 42, "Acme"});
  }
  // Reads the whole token file; a missing file gives an empty string.
  std::string tokenFile() const {
    std::ifstream in(app.cfg.TokenFile);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

  ScratchDir scratch;
  FixedClock clock = FixedClock::atUnixSeconds(kNow);
  std::shared_ptr<FakeHttpClient> http = std::make_shared<FakeHttpClient>();
  App app;
};

// With a 300-second margin, kNow + 300 is due and kNow + 301 is not. Expiry 0 means no known
// expiry and never refreshes. The smallest and largest int64 expiries check that the margin
// arithmetic does not overflow.
TEST_F(ValidTokenTest, RefreshMargin) {
  struct Case {
    const char* name;
    std::int64_t expiresAt;
    bool refreshes;
  };
  const Case cases[] = {
      {"no known expiry", 0, false},
      {"301 seconds before expiry", kNow + 301, false},
      {"300 seconds before expiry", kNow + 300, true},
      {"expired long ago", kNow - 100'000, true},
      {"negative expiry", -5, true},
      {"smallest expiry", std::numeric_limits<std::int64_t>::min(), true},
      {"within the margin of the smallest expiry", std::numeric_limits<std::int64_t>::min() + 299, true},
      {"largest expiry", std::numeric_limits<std::int64_t>::max(), false},
  };
  http->answer(kTokenEndpoint, {200, R"({"access_token":"new","expires_in":3600})", {}, ""});
  for (const auto& c : cases) {
    connect(c.expiresAt);
    auto token = validToken(app, Context::background());
    ASSERT_TRUE(token.ok()) << c.name;
    EXPECT_EQ(token.value(), c.refreshes ? "new" : "old") << c.name;
  }
  // Five cases refresh: 300 seconds before, expired long ago, negative, smallest, and within the
  // margin of the smallest.
  EXPECT_EQ(http->sent().size(), 5u);
}

// kNow plus an int64-max lifetime would overflow, so the stored expiry is expected to clamp at the
// largest value.
TEST_F(ValidTokenTest, HugeLifetimeSaturatesTheExpiry) {
  connect(kNow);
  http->answer(kTokenEndpoint, {200, R"({"access_token":"new","expires_in":9223372036854775807})", {}, ""});
  ASSERT_TRUE(validToken(app, Context::background()).ok());
  EXPECT_EQ(app.tokens.get().ExpiresAt, std::numeric_limits<std::int64_t>::max());
  // The token now lasts for ever: the next call sends nothing.
  ASSERT_TRUE(validToken(app, Context::background()).ok());
  EXPECT_EQ(http->sent().size(), 1u);
}

// The limit of 8,192 bytes falls inside the two-byte character, so the excerpt stops before it and
// holds only the 8,191 x's.
TEST_F(ValidTokenTest, RefusalShowsAnExcerptCutAtACharacter) {
  connect(kNow);
  // 8,191 ASCII bytes, then a two-byte character that the 8,192-byte limit would split.
  std::string body = std::string(8191, 'x') + "\xC3\xA9" + std::string(100'000, 'y');
  http->answer(kTokenEndpoint, {500, body, {}, ""});
  auto token = validToken(app, Context::background());
  ASSERT_FALSE(token.ok());
  EXPECT_EQ(token.error().text, "refresh failed: " + std::string(8191, 'x'));
}

// Expiry kNow + 10 lies within the margin. The form body carries the client id, the secret, the
// grant type and the refresh token. Content-Type is sent first and User-Agent second.
TEST_F(ValidTokenTest, RefreshRequestAndStoredState) {
  connect(kNow + 10);
  http->answer(kTokenEndpoint, {200, R"({"access_token":"new","expires_in":3600})", {}, ""});
  auto token = validToken(app, Context::background());
  ASSERT_TRUE(token.ok());
  ASSERT_EQ(http->sent().size(), 1u);
  const HttpRequest& sent = http->sent()[0];
  EXPECT_EQ(sent.method, "POST");
  EXPECT_EQ(sent.body, "client_id=id&client_secret=secret&grant_type=refresh_token&refresh_token=refresh");
  ASSERT_EQ(sent.headers.size(), 2u);
  EXPECT_EQ(sent.headers[0].value, "application/x-www-form-urlencoded");
  EXPECT_EQ(sent.headers[1].name, "User-Agent");
  EXPECT_EQ(sent.headers[1].value, "Quillmere-test (qa@example.test)");
  // The old refresh token stays when the answer has none; the account is kept.
  EXPECT_EQ(tokenFile(), encodeTokenFile(TokenState{"new", "refresh", kNow + 3600, 42, "Acme"}));
}

// An expires_in of 0 leaves the expiry at kNow + 10, while a refresh token in the answer replaces
// the stored one.
TEST_F(ValidTokenTest, ZeroExpiresInKeepsTheOldExpiry) {
  connect(kNow + 10);
  http->answer(kTokenEndpoint, {200, R"({"access_token":"new","refresh_token":"r2","expires_in":0})", {}, ""});
  ASSERT_TRUE(validToken(app, Context::background()).ok());
  EXPECT_EQ(app.tokens.get().ExpiresAt, kNow + 10);
  EXPECT_EQ(app.tokens.get().RefreshToken, "r2");
}

// Each failure must leave the access and refresh tokens as they were, record no expiry, and write
// no token file. The not-JSON case checks only that the call fails, not the wording of its error.
TEST_F(ValidTokenTest, FailuresLeaveTheStateAlone) {
  struct Case {
    const char* name;
    FakeHttpClient::Answer answer;
    std::string error;
  };
  const Case cases[] = {
      {"server error", {500, "busy", {}, ""}, "refresh failed: busy"},
      {"not JSON", {200, "<html>", {}, ""}, ""},
      {"no access token", {200, R"({"token_type":"Bearer","expires_in":60})", {}, ""},
       "refresh failed: the token endpoint answered without an access token"},
      {"empty access token", {200, R"({"access_token":"","refresh_token":"r2"})", {}, ""},
       "refresh failed: the token endpoint answered without an access token"},
  };
  for (const auto& c : cases) {
    connect(kNow - 1);
    http->answer(kTokenEndpoint, c.answer);
    auto token = validToken(app, Context::background());
    ASSERT_FALSE(token.ok()) << c.name;
    if (!c.error.empty()) {
      EXPECT_EQ(token.error().text, c.error) << c.name;
    }
    EXPECT_EQ(app.tokens.get().AccessToken, "old") << c.name;
    EXPECT_EQ(app.tokens.get().RefreshToken, "refresh") << c.name;
    // No expiry recorded means these failures are not taken as a refusal for good, so the next
    // call tries again.
    EXPECT_FALSE(app.tokens.expiry().has_value()) << c.name;
    EXPECT_FALSE(std::filesystem::exists(app.cfg.TokenFile)) << c.name;
  }
}

// Both 400 and 401 from the token endpoint count as a refusal for good. The message quotes the
// endpoint's body and points to PublicURL followed by /oauth/start.
TEST_F(ValidTokenTest, RefusalForGoodExpiresTheAuthorizationUntilANewConnection) {
  const std::string expired =
      R"(Basecamp authorization has expired (the token endpoint refused to renew it: {"error":"authorization_expired"}); )"
      "the person must connect Basecamp again at http://127.0.0.1:3100/oauth/start";
  for (int status : {400, 401}) {
    connect(kNow - 1);
    http->answer(kTokenEndpoint, {status, R"({"error":"authorization_expired"})", {}, ""});
    std::size_t before = http->sent().size();
    for (int call = 0; call < 2; ++call) {
      auto token = validToken(app, Context::background());
      ASSERT_FALSE(token.ok()) << status;
      EXPECT_EQ(token.error().text, expired) << status;
    }
    // Two calls but one request: the second call fails from the stored refusal without asking the
    // endpoint.
    EXPECT_EQ(http->sent().size(), before + 1) << "asked once, then no more";
    EXPECT_EQ(app.tokens.get().RefreshToken, "refresh");
  }
  // A new connection is not expired.
  connect(kNow + 3600);
  // connect cleared the refusal mark, so the token "old", not yet due, is handed out without a
  // request.
  EXPECT_FALSE(app.tokens.expiry().has_value());
  auto token = validToken(app, Context::background());
  ASSERT_TRUE(token.ok());
  EXPECT_EQ(token.value(), "old");
}

// The token is not due, yet a refusal of "old" forces a refresh. A second caller that also saw
// "old" gets "new" without another request. With an empty refresh token, nothing is returned and
// nothing is sent.
TEST_F(ValidTokenTest, RefusedTokenIsRenewedOnce) {
  connect(kNow + 3600);  // not due
  http->answer(kTokenEndpoint, {200, R"({"access_token":"new","expires_in":3600})", {}, ""});
  auto renewed = renewRefusedToken(app, Context::background(), "old");
  ASSERT_TRUE(renewed.ok());
  EXPECT_EQ(renewed.value(), "new");
  // Another caller that saw "old" refused gets the new token without another refresh.
  auto again = renewRefusedToken(app, Context::background(), "old");
  ASSERT_TRUE(again.ok());
  EXPECT_EQ(again.value(), "new");
  EXPECT_EQ(http->sent().size(), 1u);

  connect(kNow + 3600, "");
  auto stuck = renewRefusedToken(app, Context::background(), "old");
  ASSERT_TRUE(stuck.ok());
  EXPECT_FALSE(stuck.value().has_value()) << "no refresh token: the refusal stands";
  EXPECT_EQ(http->sent().size(), 1u);
}

}  // namespace
