/*
 * Tests the token keeper against a fake or scripted token endpoint, a fixed clock and a scratch
 * token file. It covers when a refresh is due, how answers and refusals change the state and the
 * file, renewal after Basecamp refuses a token, and how a connection that lands during a refresh
 * wins.
 */
#include "connection/token_keeper.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <fstream>
#include <limits>
#include <sstream>

#include "testing/fake_http_client.h"
#include "testing/scratch_dir.h"

namespace {

// The fixed "now" for the clock. Expiries in the tests are written as offsets from it.
constexpr std::int64_t kNow = 1'800'000'000;
const std::string kTokenEndpoint = "https://auth/authorization/token";

TokenKeeperSettings settingsFor(const std::filesystem::path& tokenFile) {
  return {tokenFile.string(),
          OAuthClient{"https://auth", "id", "secret", "Quillmere-test (qa@example.test)"},
          "http://127.0.0.1:3100"};
}

std::string contentsOf(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Each test gets a fresh scratch directory, a fixed clock, a fake HTTP client and a keeper that
// saves to token.json inside the directory.
class TokenKeeperTest : public ::testing::Test {
 protected:
  // A scratch directory that could not be made would leave the token file path meaningless, so the
  // test stops.
  void SetUp() override { ASSERT_FALSE(scratch.path().empty()); }

  // Connects with access token "old", account 42 "Acme". The connection must save, and the state
  // is returned so tests can compare it later.
  TokenState connect(std::int64_t expiresAt, std::string refreshToken = "refresh") {
    TokenState state{"old", std::move(refreshToken), expiresAt, 42, "Acme"};
    EXPECT_TRUE(keeper->replace(state).ok());
    return state;
  }
  std::string tokenFile() const { return contentsOf(scratch.path() / "token.json"); }

  ScratchDir scratch;
  FixedClock clock = FixedClock::atUnixSeconds(kNow);
  std::shared_ptr<FakeHttpClient> http = std::make_shared<FakeHttpClient>();
  std::unique_ptr<TokenKeeper> keeper =
      std::make_unique<TokenKeeper>(*http, clock, settingsFor(scratch.path() / "token.json"));
};

TEST_F(TokenKeeperTest, RefreshMargin) {
  struct Case {
    const char* name;
    std::int64_t expiresAt;
    bool refreshes;
  };
  // An expiry of 0 means unknown and never refreshes. A token refreshes from 300 seconds before
  // expiry, not at 301. Expiries near both int64 limits must not overflow the margin arithmetic:
  // the smallest counts as due, and the largest never is.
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
  // One answer serves every row. Each row reconnects first, so it starts again from "old".
  http->answer(kTokenEndpoint, {200, R"({"access_token":"new","expires_in":3600})", {}, ""});
  for (const auto& c : cases) {
    connect(c.expiresAt);
    auto token = keeper->validToken(Context::background());
    ASSERT_TRUE(token.ok()) << c.name;
    EXPECT_EQ(token.value(), c.refreshes ? "new" : "old") << c.name;
  }
  // Five rows expect a refresh, and each sends exactly one request.
  EXPECT_EQ(http->sent().size(), 5u);
}

TEST_F(TokenKeeperTest, HugeLifetimeSaturatesTheExpiry) {
  connect(kNow);
  // kNow plus the largest int64 would overflow, so the stored expiry is clamped to the maximum.
  http->answer(kTokenEndpoint, {200, R"({"access_token":"new","expires_in":9223372036854775807})", {}, ""});
  ASSERT_TRUE(keeper->validToken(Context::background()).ok());
  EXPECT_EQ(keeper->current().ExpiresAt, std::numeric_limits<std::int64_t>::max());
  // The token now lasts for ever: the next call sends nothing.
  ASSERT_TRUE(keeper->validToken(Context::background()).ok());
  EXPECT_EQ(http->sent().size(), 1u);
}

TEST_F(TokenKeeperTest, RefusalShowsAnExcerptCutAtACharacter) {
  connect(kNow);
  // 8,191 ASCII bytes, then a two-byte character that the 8,192-byte limit would split.
  std::string body = std::string(8191, 'x') + "\xC3\xA9" + std::string(100'000, 'y');
  http->answer(kTokenEndpoint, {500, body, {}, ""});
  auto token = keeper->validToken(Context::background());
  ASSERT_FALSE(token.ok());
  EXPECT_EQ(token.error().text, "refresh failed: " + std::string(8191, 'x'));
}

TEST_F(TokenKeeperTest, RefreshRequestAndStoredState) {
  connect(kNow + 10);
  http->answer(kTokenEndpoint, {200, R"({"access_token":"new","expires_in":3600})", {}, ""});
  auto token = keeper->validToken(Context::background());
  ASSERT_TRUE(token.ok());
  ASSERT_EQ(http->sent().size(), 1u);
  const HttpRequest& sent = http->sent()[0];
  EXPECT_EQ(sent.method, "POST");
  // A refresh-token grant carries the client credentials and the stored refresh token as a form
  // body.
  EXPECT_EQ(sent.body, "client_id=id&client_secret=secret&grant_type=refresh_token&refresh_token=refresh");
  ASSERT_EQ(sent.headers.size(), 2u);
  EXPECT_EQ(sent.headers[0].value, "application/x-www-form-urlencoded");
  EXPECT_EQ(sent.headers[1].name, "User-Agent");
  EXPECT_EQ(sent.headers[1].value, "Quillmere-test (qa@example.test)");
  // The old refresh token stays when the answer has none; the account is kept.
  EXPECT_EQ(tokenFile(), encodeTokenFile(TokenState{"new", "refresh", kNow + 3600, 42, "Acme"}));
}

TEST_F(TokenKeeperTest, ZeroExpiresInKeepsTheOldExpiry) {
  connect(kNow + 10);
  // An expires_in of 0 leaves the old expiry, but a refresh token in the answer replaces the
  // stored one.
  http->answer(kTokenEndpoint, {200, R"({"access_token":"new","refresh_token":"r2","expires_in":0})", {}, ""});
  ASSERT_TRUE(keeper->validToken(Context::background()).ok());
  EXPECT_EQ(keeper->current().ExpiresAt, kNow + 10);
  EXPECT_EQ(keeper->current().RefreshToken, "r2");
}

TEST_F(TokenKeeperTest, FailuresLeaveTheStateAlone) {
  struct Case {
    const char* name;
    FakeHttpClient::Answer answer;
    std::string error;
  };
  // An empty error means only the failure itself is checked, since the decoder's message is not
  // fixed here. None of these statuses is 400 or 401, so none marks the authorization expired.
  const Case cases[] = {
      {"server error", {500, "busy", {}, ""}, "refresh failed: busy"},
      {"not JSON", {200, "<html>", {}, ""}, ""},
      {"no access token", {200, R"({"token_type":"Bearer","expires_in":60})", {}, ""},
       "refresh failed: the token endpoint answered without an access token"},
      {"empty access token", {200, R"({"access_token":"","refresh_token":"r2"})", {}, ""},
       "refresh failed: the token endpoint answered without an access token"},
  };
  for (const auto& c : cases) {
    TokenState connected = connect(kNow - 1);
    http->answer(kTokenEndpoint, c.answer);
    auto token = keeper->validToken(Context::background());
    ASSERT_FALSE(token.ok()) << c.name;
    if (!c.error.empty()) {
      EXPECT_EQ(token.error().text, c.error) << c.name;
    }
    EXPECT_EQ(keeper->current().AccessToken, "old") << c.name;
    EXPECT_EQ(keeper->current().RefreshToken, "refresh") << c.name;
    EXPECT_FALSE(keeper->expiry().has_value()) << c.name;
    // The file must still hold the connected state byte for byte, proving the failed refresh saved
    // nothing.
    EXPECT_EQ(tokenFile(), encodeTokenFile(connected)) << c.name;
  }
}

TEST_F(TokenKeeperTest, RefusalForGoodExpiresTheAuthorizationUntilANewConnection) {
  const std::string expired =
      R"(Basecamp authorization has expired (the token endpoint refused to renew it: {"error":"authorization_expired"}); )"
      "the person must connect Basecamp again at http://127.0.0.1:3100/oauth/start";
  // Both statuses count as a refusal for good. After the first refused request, calls fail at once
  // with the expiry message and send nothing.
  for (int status : {400, 401}) {
    connect(kNow - 1);
    http->answer(kTokenEndpoint, {status, R"({"error":"authorization_expired"})", {}, ""});
    std::size_t before = http->sent().size();
    for (int call = 0; call < 2; ++call) {
      auto token = keeper->validToken(Context::background());
      ASSERT_FALSE(token.ok()) << status;
      EXPECT_EQ(token.error().text, expired) << status;
    }
    EXPECT_EQ(http->sent().size(), before + 1) << "asked once, then no more";
    EXPECT_EQ(keeper->current().RefreshToken, "refresh");
  }
  // A new connection is not expired.
  connect(kNow + 3600);
  // replace clears the refusal. The new token is an hour from expiry, so it is handed out without
  // a refresh.
  EXPECT_FALSE(keeper->expiry().has_value());
  auto token = keeper->validToken(Context::background());
  ASSERT_TRUE(token.ok());
  EXPECT_EQ(token.value(), "old");
}

TEST_F(TokenKeeperTest, RefusedTokenIsRenewedOnce) {
  // Renewal is forced even though the token is not due by time.
  connect(kNow + 3600);  // not due
  http->answer(kTokenEndpoint, {200, R"({"access_token":"new","expires_in":3600})", {}, ""});
  auto renewed = keeper->renewRefusedToken(Context::background(), "old");
  ASSERT_TRUE(renewed.ok());
  EXPECT_EQ(renewed.value(), "new");
  // Another caller that saw "old" refused gets the new token without another refresh.
  auto again = keeper->renewRefusedToken(Context::background(), "old");
  ASSERT_TRUE(again.ok());
  EXPECT_EQ(again.value(), "new");
  EXPECT_EQ(http->sent().size(), 1u);

  // With an empty refresh token there is nothing to renew with, so the keeper answers "nothing"
  // and sends no request.
  connect(kNow + 3600, "");
  auto stuck = keeper->renewRefusedToken(Context::background(), "old");
  ASSERT_TRUE(stuck.ok());
  EXPECT_FALSE(stuck.value().has_value()) << "no refresh token: the refusal stands";
  EXPECT_EQ(http->sent().size(), 1u);
}

// A token endpoint that grants every refresh, after running `during` as the refresh is under way.
class SlowTokenEndpoint : public HttpClient {
 public:
  std::function<void()> during;
  int refreshes = 0;

  // Runs `during` inside the network call, while a refresh is in flight. replace can run there
  // only because the keeper holds no lock across network work.
  Result<HttpResponse> send(const Context&, const HttpRequest&, const BodySink& sink) override {
    ++refreshes;
    if (during) during();
    HttpResponse response;
    response.head.status = 200;
    response.head.reason = "OK";
    sink(response.head, R"({"access_token":"refreshed","refresh_token":"r2","expires_in":3600})");
    return response;
  }
};

TEST(TokenKeeperUpdate, AConnectionDuringARefreshWins) {
  ScratchDir scratch;
  ASSERT_FALSE(scratch.path().empty());
  FixedClock clock = FixedClock::atUnixSeconds(kNow);
  SlowTokenEndpoint endpoint;
  TokenKeeper keeper(endpoint, clock, settingsFor(scratch.path() / "token.json"));
  ASSERT_TRUE(keeper.replace(TokenState{"old", "refresh", kNow - 1, 42, "Acme"}).ok());
  const TokenState other{"other-account", "other-refresh", kNow + 7200, 77, "Beta"};
  // The connection lands mid-refresh, so the refresh's compare and set finds "old" gone and its
  // tokens are discarded.
  endpoint.during = [&] { ASSERT_TRUE(keeper.replace(other).ok()); };

  auto token = keeper.validToken(Context::background());
  ASSERT_TRUE(token.ok()) << token.error().text;
  // The caller still gets a token, the one of the connection that won, and only one refresh was
  // sent.
  EXPECT_EQ(token.value(), "other-account");
  EXPECT_EQ(keeper.current(), other);
  EXPECT_EQ(contentsOf(scratch.path() / "token.json"), encodeTokenFile(other));
  EXPECT_EQ(endpoint.refreshes, 1);
}

TEST(TokenKeeperUpdate, CompareAndSetChangesOnlyTheStateItExpects) {
  ScratchDir scratch;
  ASSERT_FALSE(scratch.path().empty());
  FakeHttpClient unused;
  TokenKeeper keeper(unused, Clock::system(), settingsFor(scratch.path() / "token.json"));
  const TokenState first{"a", "r", 10, 1, "One"};
  const TokenState second{"b", "r", 20, 1, "One"};
  ASSERT_TRUE(keeper.replace(first).ok());
  // `second` is not the current state, so nothing changes and nothing is saved.
  EXPECT_FALSE(keeper.compareAndSet(second, TokenState{"c", "r", 30, 1, "One"}));
  EXPECT_EQ(keeper.current(), first);
  EXPECT_TRUE(keeper.compareAndSet(first, second));
  EXPECT_EQ(keeper.current(), second);
  EXPECT_EQ(contentsOf(scratch.path() / "token.json"), encodeTokenFile(second));
}

TEST(TokenKeeperUpdate, EveryNewConnectionHasItsOwnScopeAndARefreshKeepsIt) {
  ScratchDir scratch;
  ASSERT_FALSE(scratch.path().empty());
  FakeHttpClient unused;
  TokenKeeper keeper(unused, Clock::system(), settingsFor(scratch.path() / "token.json"));
  const TokenState first{"a", "r", 10, 1, "One"};
  ASSERT_TRUE(keeper.replace(first).ok());
  const std::string connected = keeper.connectionScope();
  // A refresh of the same connection keeps the scope.
  ASSERT_TRUE(keeper.compareAndSet(first, TokenState{"b", "r", 20, 1, "One"}));
  EXPECT_EQ(keeper.connectionScope(), connected);
  // Connecting the same account again still counts as a new connection, so the scope changes.
  ASSERT_TRUE(keeper.replace(first).ok());  // the same account, connected again
  const std::string again = keeper.connectionScope();
  EXPECT_NE(again, connected);
  ASSERT_TRUE(keeper.replace(TokenState{"c", "r", 10, 2, "Two"}).ok());
  EXPECT_NE(keeper.connectionScope(), again);
  EXPECT_NE(keeper.connectionScope(), connected);
}

}  // namespace
