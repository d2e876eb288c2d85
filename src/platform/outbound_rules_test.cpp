// Rules the outbound side applies to addresses, rate limits and dates.
#include <gtest/gtest.h>

#include "platform/http_date.h"
#include "platform/request_pacer.h"
#include "platform/url_origin.h"

namespace {

// Origins compare by scheme, host and port after canonicalising. Scheme and host ignore case, an
// explicit default port equals none, and userinfo is dropped. The host must match whole, not
// appear in the path or as a prefix; plain http defaults to port 80.
TEST(UrlOrigin, CanonicalSchemeHostAndPort) {
  const UrlOrigin api{"https", "3.basecampapi.com", 443};
  struct Case {
    const char* url;
    bool sameAsAPI;
  };
  const Case cases[] = {
      {"https://3.basecampapi.com/999/projects.json", true},
      {"HTTPS://3.BasecampAPI.com:443/x", true},
      {"https://3.basecampapi.com:8443/x", false},
      {"http://3.basecampapi.com/x", false},
      {"https://evil.example/3.basecampapi.com", false},
      {"https://3.basecampapi.com.evil.example/", false},
      {"https://user@3.basecampapi.com/x", true},
  };
  for (const auto& c : cases) {
    auto origin = originOf(c.url);
    ASSERT_TRUE(origin.has_value()) << c.url;
    EXPECT_EQ(*origin == api, c.sameAsAPI) << c.url;
  }
  EXPECT_EQ(originOf("http://127.0.0.1/").value().port, 80);
}

// Relative paths, other schemes, missing or malformed hosts, port 0 or 99999, blanks, and hosts
// that start like an IPv4 address but are not one all yield nothing.
TEST(UrlOrigin, RefusesWhatIsNotAnAbsoluteHttpAddress) {
  for (const char* url : {"/999/projects.json?page=2", "", "ftp://3.basecampapi.com/x", "file:///etc/passwd",
                          "http://[::1", "http://127.0.0.1:99999/", "http://127.0.0.1:0/", "https:///x",
                          "https://3.basecampapi.com/a b", "mailto:a@b", "http://127.0.0.1.evil.test",
                          "https://1.2.3.4.5/x", "http://10.0.0.1x:80/"}) {
    EXPECT_FALSE(originOf(url).has_value()) << url;
  }
}

TEST(UrlOrigin, LoopbackIsThisMachineByItsThreeNames) {
  struct Case {
    const char* url;
    bool loopback;
  };
  const Case cases[] = {
      {"http://127.0.0.1", true},          {"https://LOCALHOST:3000/mcp", true},
      {"http://[::1]:8080", true},         {"http://127.0.0.2", false},
      {"http://localhost.evil.test:80", false},
      {"http://[::2]", false},             {"http://example.test", false},
      {"http://127.0.0.1.evil.test", false},
  };
  for (const auto& c : cases) {
    auto origin = originOf(c.url);
    EXPECT_EQ(origin && isLoopback(*origin), c.loopback) << c.url;
  }
}

// A limit is requests over a window in s, ms or m, converted to milliseconds. A bare "0" is the
// only form with zero requests; "0/10s", a zero window, hours, missing parts, letters in the count
// and blanks are refused.
TEST(RateLimit, Parsing) {
  struct Case {
    const char* text;
    int requests;
    long long windowMs;
  };
  const Case valid[] = {{"50/10s", 50, 10'000}, {"5/1s", 5, 1000}, {"100/1500ms", 100, 1500}, {"600/1m", 600, 60'000},
                        {"0", 0, 0}};
  for (const auto& c : valid) {
    auto limit = parseRateLimit(c.text);
    ASSERT_TRUE(limit.ok()) << c.text;
    EXPECT_EQ(limit.value().requests, c.requests) << c.text;
    EXPECT_EQ(limit.value().window.count(), c.windowMs) << c.text;
  }
  for (const char* text : {"", "50", "50/", "/10s", "50/10", "50/0s", "-1/10s", "0/10s", "50/10h", "5x/1s", "50/ 10s"}) {
    EXPECT_FALSE(parseRateLimit(text).ok()) << text;
  }
}

// All three HTTP date forms give the same Unix seconds, the two-digit year included. A missing
// zone, trailing text or a bare number gives nothing.
TEST(HttpDate, ThreeForms) {
  const std::int64_t expected = 784'111'777;  // 1994-11-06 08:49:37 UTC
  EXPECT_EQ(parseHttpDate("Sun, 06 Nov 1994 08:49:37 GMT"), expected);
  EXPECT_EQ(parseHttpDate("Sunday, 06-Nov-94 08:49:37 GMT"), expected);
  EXPECT_EQ(parseHttpDate("Sun Nov  6 08:49:37 1994"), expected);
  for (const char* text : {"", "120", "Sun, 06 Nov 1994 08:49:37", "Sun, 06 Nov 1994 08:49:37 GMT x", "tomorrow"}) {
    EXPECT_FALSE(parseHttpDate(text).has_value()) << text;
  }
}

}  // namespace
