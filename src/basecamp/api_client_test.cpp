/*
 * Tests the Basecamp client and its conditional cache against a fake HTTP client. Each test
 * registers an answer per address with `http.answer` and then reads what was sent, in order, from
 * `http.sent()`. `ApiClientTest` builds a client with no pacer, slots or cache, and a token source
 * holding token "tok" and account 42. `ConditionalTest` adds a 1 MiB cache and its own client.
 * Because indexes into `http.sent()` count every request made in a test, a second read's first
 * request is index 2 when the first read sent two.
 */
#include "basecamp/api_client.h"

#include <gtest/gtest.h>

#include "basecamp/conditional_cache.h"
#include "basecamp/records.h"
#include "testing/fake_http_client.h"

namespace {

// Reads by account-relative path; the reports follow the addresses Basecamp hands out instead.
template <class T>
Status getJSON(BasecampClient& basecamp, const Context& context, std::string_view path, T& target) {
  return getAbsolute(basecamp, context, accountURL(basecamp, path), target);
}

// Replaces `target` only on success and only when at least one element arrived.
template <class T>
Status getAll(BasecampClient& basecamp, const Context& context, std::string_view path, std::vector<T>& target,
              std::int64_t pageLimit) {
  return getAllAbsolute(basecamp, context, accountURL(basecamp, path), target, pageLimit);
}

// Only a bracketed address whose rel is exactly the quoted, lower-case "next" counts. Blanks
// inside the brackets are trimmed, and an unbracketed entry is skipped in favour of a later one.
TEST(ParseNext, LinkHeaderVariants) {
  struct Case {
    const char* name;
    const char* header;
    const char* expected;
  };
  const Case cases[] = {
      {"next only", R"(<https://x/p?page=2>; rel="next")", "https://x/p?page=2"},
      {"prev then next", R"(<https://x/1>; rel="prev", <https://x/3>; rel="next")", "https://x/3"},
      {"next then prev", R"(<https://x/3>; rel="next", <https://x/1>; rel="prev")", "https://x/3"},
      {"next without brackets first", R"(https://bad; rel="next", <https://x/2>; rel="next")", "https://x/2"},
      {"unquoted rel", R"(<https://x/2>; rel=next)", ""},
      {"blanks inside brackets", R"(< https://x/2 >; rel="next")", "https://x/2"},
      {"brackets reversed", R"(>https://x/2<; rel="next")", ""},
      {"empty", "", ""},
      {"upper-case rel", R"(<https://x/2>; REL="NEXT")", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(parseNext(c.header), c.expected) << c.name;
}

// Fields the record does not know are skipped even when nested, a missing boolean stays false, and
// null leaves a string or list empty.
TEST(Records, DecodingRules) {
  Project project;
  ASSERT_TRUE(decodeJsonText(R"({"ID":7,"Name":"Apollo","dock":[{"name":"todoset","id":3,"url":"u"},
      {"name":"message_board","enabled":true,"extra":{"deep":[1,2]}}],"unknown":null})", project));
  EXPECT_EQ(project.ID, 7);
  EXPECT_EQ(project.Name, "Apollo");
  ASSERT_EQ(project.Dock.size(), 2u);
  EXPECT_FALSE(project.Dock[0].Enabled);
  EXPECT_TRUE(project.Dock[1].Enabled);

  Todo todo;
  ASSERT_TRUE(decodeJsonText(R"({"due_on":null,"assignees":null,"completed":false})", todo));
  EXPECT_EQ(todo.DueOn, "");
  EXPECT_TRUE(todo.Assignees.empty());

  struct Bad {
    const char* name;
    const char* json;
  };
  // A single ill-typed field fails the whole record; an id must be a whole number within int64.
  const Bad bad[] = {{"id as string", R"({"id":"12"})"},
                     {"id with fraction", R"({"id":1.5})"},
                     {"id beyond int64", R"({"id":99999999999999999999})"},
                     {"completed as string", R"({"completed":"yes"})"},
                     {"assignees as object", R"({"assignees":{}})"}};
  for (const auto& b : bad) {
    Todo t;
    EXPECT_FALSE(decodeJsonText(std::string_view(b.json), t).ok()) << b.name;
  }
}

// A token source with a fixed token, or none (then every request fails before it is sent).
class FixedTokens : public TokenSource {
 public:
  // With the token cleared, any attempt to send fails here, so a test can prove that no request
  // was even prepared.
  Result<std::string> validToken(const Context&) override {
    if (token.empty()) return makeError("Basecamp is not connected");
    return token;
  }
  // Offers no renewed token, so a refused token is not replaced.
  Result<std::optional<std::string>> renewRefusedToken(const Context&, const std::string&) override {
    return {std::nullopt};
  }
  std::int64_t accountID() const override { return account; }

  std::string token = "tok";
  std::int64_t account = 42;
};

class ApiClientTest : public ::testing::Test {
 protected:
  // A JSON array of `count` records with consecutive ids; page(3, 2) is [{"id":3},{"id":4}].
  static std::string page(int from, int count) {
    std::string body = "[";
    for (int i = 0; i < count; ++i) {
      if (i > 0) body += ',';
      body += "{\"id\":" + std::to_string(from + i) + "}";
    }
    return body + "]";
  }
  // A Link header naming `url` as the next page, in the form parseNext accepts.
  static HttpHeader next(const std::string& url) { return {"Link", "<" + url + ">; rel=\"next\""}; }

  FakeHttpClient http;
  FixedTokens tokens;
  BasecampClient basecamp{http, nullptr, tokens, Clock::system(), {"https://api", "Tester (t@example.com)", "https://app"}};
};

// Three linked pages but a limit of 2: the third page is never asked for, leaving 4 projects from
// 2 requests. Headers go in the order Authorization, User-Agent, Accept.
TEST_F(ApiClientTest, FollowsPagesUpToTheLimit) {
  http.answer("https://api/42/projects.json", {200, page(1, 2), {next("https://api/p2")}, ""});
  http.answer("https://api/p2", {200, page(3, 2), {next("https://api/p3")}, ""});
  http.answer("https://api/p3", {200, page(5, 2), {}, ""});
  std::vector<Project> projects;
  ASSERT_TRUE(getAll(basecamp, Context::background(), "/projects.json", projects, 2));
  ASSERT_EQ(projects.size(), 4u);
  EXPECT_EQ(projects[3].ID, 4);
  ASSERT_EQ(http.sent().size(), 2u);
  const auto& headers = http.sent()[0].headers;
  ASSERT_EQ(headers.size(), 3u);
  EXPECT_EQ(headers[0].value, "Bearer tok");
  EXPECT_EQ(headers[1].value, "Tester (t@example.com)");
  EXPECT_EQ(headers[2].value, "application/json");
}

// A limit of 0 or an empty address succeeds without a request or a token. Since nothing arrived,
// the target keeps its one element.
TEST_F(ApiClientTest, NoRequestForZeroPagesOrEmptyAddress) {
  tokens.token.clear();  // validToken would fail if it were asked
  std::vector<Project> projects(1);
  EXPECT_TRUE(getAllAbsolute(basecamp, Context::background(), "https://api/x", projects, 0));
  EXPECT_TRUE(getAllAbsolute(basecamp, Context::background(), "", projects, 5));
  EXPECT_TRUE(http.sent().empty());
  EXPECT_EQ(projects.size(), 1u);
}

// A bare object fails because a page must be an array. The 500 body of 10000 bytes is cut to
// kErrorExcerptLimit, and the standard reason is supplied because the fake gives none. "null"
// reads as an empty page. One bad element fails the whole read, so `projects` is never assigned.
TEST_F(ApiClientTest, PageErrors) {
  http.answer("https://api/object", {200, R"({"id":1})", {}, ""});
  http.answer("https://api/refused", {500, std::string(10000, 'e'), {}, ""});
  http.answer("https://api/null", {200, "null", {}, ""});
  http.answer("https://api/bad-element", {200, R"([{"id":1},{"id":"2"}])", {}, ""});
  std::vector<Project> projects;
  EXPECT_FALSE(getAllAbsolute(basecamp, Context::background(), "https://api/object", projects, 1).ok());
  auto refused = getAllAbsolute(basecamp, Context::background(), "https://api/refused", projects, 1);
  ASSERT_FALSE(refused.ok());
  // A page's error body is cut like a document's.
  EXPECT_EQ(refused.error().text, "Basecamp 500 Internal Server Error: " + std::string(kErrorExcerptLimit, 'e'));
  EXPECT_TRUE(getAllAbsolute(basecamp, Context::background(), "https://api/null", projects, 1).ok());
  EXPECT_FALSE(getAllAbsolute(basecamp, Context::background(), "https://api/bad-element", projects, 1).ok());
  EXPECT_TRUE(projects.empty());
}

// Text after the first JSON value is ignored, and the 404 uses the answer's own reason. A status
// of 299 is accepted, while a 304 with nothing kept is refused.
TEST_F(ApiClientTest, DocumentErrorsAndTrailingText) {
  http.answer("https://api/42/projects/1.json", {200, R"({"id":1,"name":"A"} trailing {)", {}, ""});
  http.answer("https://api/42/projects/2.json", {404, std::string(9000, 'x'), {}, "Gone Fishing"});
  http.answer("https://api/42/projects/3.json", {299, R"({"id":3})", {}, ""});
  http.answer("https://api/42/projects/4.json", {304, "", {}, ""});
  Project project;
  ASSERT_TRUE(getJSON(basecamp, Context::background(), "/projects/1.json", project));
  EXPECT_EQ(project.Name, "A");
  auto missing = getJSON(basecamp, Context::background(), "/projects/2.json", project);
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error().text, "Basecamp 404 Gone Fishing: " + std::string(8192, 'x'));
  EXPECT_TRUE(getJSON(basecamp, Context::background(), "/projects/3.json", project).ok());
  auto notModified = getJSON(basecamp, Context::background(), "/projects/4.json", project);
  ASSERT_FALSE(notModified.ok());
  EXPECT_EQ(notModified.error().text, "Basecamp 304 Not Modified: ");
}

// A transport failure comes back as "GET <address>: <message>", without the Basecamp status
// prefix.
TEST_F(ApiClientTest, TransportErrorPassesUnchanged) {
  http.fail("https://api/42/projects/1.json", "connection refused");
  Project project;
  auto result = getJSON(basecamp, Context::background(), "/projects/1.json", project);
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error().text, "GET https://api/42/projects/1.json: connection refused");
}

// Account 0 is not treated as missing; it still appears in the path.
TEST_F(ApiClientTest, AccountZeroStillFormsTheAddress) {
  tokens.account = 0;
  EXPECT_EQ(accountURL(basecamp, "/projects.json"), "https://api/0/projects.json");
}

// A client with a conditional cache: what one request learned, the next one for the same address
// asks about.
class ConditionalTest : public ApiClientTest {
 protected:
  // The validator headers of the request at index `request`, as "name=value;" each; "" when it
  // named none.
  std::string validatorsOf(std::size_t request) const {
    std::string named;
    for (const auto& header : http.sent().at(request).headers) {
      if (header.name == "If-None-Match" || header.name == "If-Modified-Since") named += header.name + "=" + header.value + ";";
    }
    return named;
  }
  // Reads through fetchPages directly so the first page's X-Total-Count can be checked.
  std::vector<Project> readAll() {
    std::vector<Project> projects;
    auto read = basecamp.fetchPages(Context::background(), "https://api/42/projects.json", 5, JsonTarget(projects));
    EXPECT_TRUE(read.ok()) << read.error().text;
    if (read.ok()) total = read.value().total;
    return projects;
  }

  // This fixture declares its own `basecamp` member after the cache, hiding the base's uncached
  // one, so every test here goes through the cache.
  ConditionalCache cache{1024 * 1024};
  BasecampClient basecamp{http, nullptr, tokens, Clock::system(), {"https://api", "Tester (t@example.com)", "https://app"}, nullptr,
                          &cache};
  std::optional<std::int64_t> total;
};

// The first read keeps both pages, one by ETag and one by Last-Modified. In the second read, each
// 304 replays its kept body, and the kept Link leads to p2. `total` is reset first, so the 3 it
// holds must come from the replayed first page.
TEST_F(ConditionalTest, A304ServesTheKeptPageWithItsLinkAndTotal) {
  http.answer("https://api/42/projects.json", {200, page(1, 2), {next("https://api/p2"), {"X-Total-Count", "3"},
                                                                {"ETag", "\"one\""}}, ""});
  http.answer("https://api/p2", {200, page(3, 1), {{"Last-Modified", "Tue, 01 Apr 2025 10:00:00 GMT"}}, ""});
  ASSERT_EQ(readAll().size(), 3u);
  EXPECT_EQ(validatorsOf(0), "");
  http.answer("https://api/42/projects.json", {304, "", {{"ETag", "\"one\""}}, ""});
  http.answer("https://api/p2", {304, "", {}, ""});
  total.reset();
  auto again = readAll();
  ASSERT_EQ(again.size(), 3u);
  EXPECT_EQ(again[2].ID, 3);
  EXPECT_EQ(total, 3);
  EXPECT_EQ(validatorsOf(2), "If-None-Match=\"one\";");
  EXPECT_EQ(validatorsOf(3), "If-Modified-Since=Tue, 01 Apr 2025 10:00:00 GMT;");
}

// The address grows to ".../1", ".../11" and ".../111", so no case sees another's entry. In each
// case the second fetch naming no validator shows the first answer was not kept.
TEST_F(ConditionalTest, OnlyWholeSuccessesWithAValidatorAreKept) {
  struct Case {
    const char* name;
    FakeHttpClient::Answer first;
  };
  const Case cases[] = {
      {"no validator", {200, R"({"id":1})", {}, ""}},
      {"an error answer", {404, R"({"error":"gone"})", {{"ETag", "\"e\""}}, ""}},
      {"a body the reader stopped", {200, R"({"id":1} )" + std::string(70 * 1024, ' ') + "x", {{"ETag", "\"e\""}}, ""}},
  };
  std::string url = "https://api/42/projects/";
  for (const auto& c : cases) {
    url += "1";  // an address of its own for each case
    http.answer(url, c.first);
    Project project;
    (void)basecamp.fetchDocument(Context::background(), url, JsonTarget(project));
    (void)basecamp.fetchDocument(Context::background(), url, JsonTarget(project));
    EXPECT_EQ(validatorsOf(http.sent().size() - 1), "") << c.name;
  }
  EXPECT_EQ(cache.entries(), 0u);
}

// The scope includes the account, so account 43 finds nothing kept for the same address. The
// unasked-for 304 then stays a 304 and is refused.
TEST_F(ConditionalTest, AnotherAccountSendsNoValidatorAndAStray304IsRefused) {
  http.answer("https://api/42/projects/1.json", {200, R"({"id":1})", {{"ETag", "\"e\""}}, ""});
  Project project;
  ASSERT_TRUE(basecamp.fetchDocument(Context::background(), "https://api/42/projects/1.json", JsonTarget(project)));
  tokens.account = 43;
  http.answer("https://api/42/projects/1.json", {304, "", {}, ""});
  auto refused = basecamp.fetchDocument(Context::background(), "https://api/42/projects/1.json", JsonTarget(project));
  EXPECT_EQ(validatorsOf(1), "");
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().text, "Basecamp 304 Not Modified: ");
}

}  // namespace
