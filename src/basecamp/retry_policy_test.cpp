/*
 * Runs retryPause over a table of answers. Each row gives the status, Retry-After and retry number
 * that lead to its expected pause, or to none.
 */
#include "basecamp/retry_policy.h"

#include <gtest/gtest.h>

namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

HttpResponseHead answer(int status, const char* retryAfter = nullptr) {
  HttpResponseHead head;
  head.status = status;
  if (retryAfter != nullptr) head.headers.push_back({"Retry-After", retryAfter});
  return head;
}

constexpr std::int64_t kNow = 784'111'777;  // Sun, 06 Nov 1994 08:49:37 GMT

TEST(RetryPolicy, PausesByStatusAndRetryAfter) {
  struct Case {
    const char* name;
    HttpResponseHead head;
    int retry;
    std::optional<milliseconds> pause;
  };
  // Dates are measured from kNow: three seconds after it gives 3 s, and an earlier one gives 0 s.
  // Without a readable Retry-After, the pause is 1, 2 or 4 s for retries 1 to 3, as "soon" on
  // retry 2 shows.
  const Case cases[] = {
      {"429 with seconds", answer(429, "7"), 1, seconds(7)},
      {"503 with seconds", answer(503, " 2 "), 2, seconds(2)},
      {"429 with a date", answer(429, "Sun, 06 Nov 1994 08:49:40 GMT"), 1, seconds(3)},
      {"429 with a past date", answer(429, "Sun, 06 Nov 1994 08:00:00 GMT"), 1, seconds(0)},
      {"429 without Retry-After, first retry", answer(429), 1, seconds(1)},
      {"429 without Retry-After, third retry", answer(429), 3, seconds(4)},
      {"503 with an unreadable Retry-After", answer(503, "soon"), 2, seconds(2)},
      {"502 ignores Retry-After", answer(502, "30"), 1, seconds(1)},
      {"504", answer(504), 2, seconds(2)},
      {"no fourth retry", answer(429, "1"), 4, std::nullopt},
      {"500 is final", answer(500), 1, std::nullopt},
      {"404 is final", answer(404, "1"), 1, std::nullopt},
      {"200 is final", answer(200), 1, std::nullopt},
  };
  // The row's name is printed with any failure, so the failing case can be found.
  for (const auto& c : cases) EXPECT_EQ(retryPause(c.head, c.retry, kNow), c.pause) << c.name;
}

}  // namespace
