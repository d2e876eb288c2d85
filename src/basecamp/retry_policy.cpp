/*
 * Decides whether to resend a request and how long to wait first, from the answer's status, the
 * retry number and any Retry-After header.
 */
#include "basecamp/retry_policy.h"

#include <algorithm>
#include <charconv>
#include <string>

#include "platform/http_date.h"
#include "platform/unicode.h"

namespace {

// 1 s, 2 s, 4 s.
std::chrono::milliseconds backoff(int retry) { return std::chrono::seconds(1LL << std::clamp(retry - 1, 0, 30)); }

// Retry-After as delay-seconds or as an HTTP date; nothing when absent or unreadable.
std::optional<std::chrono::milliseconds> retryAfter(const HttpResponseHead& head, std::int64_t now) {
  // Whole seconds are used when the trimmed value parses entirely as a non-negative number, capped
  // at a day. Any other text is tried as an HTTP date, so " 2 " gives 2 s while "7s" goes to the
  // date parser.
  std::string value(trimSpace(head.header("Retry-After")));
  if (value.empty()) return std::nullopt;
  std::int64_t seconds = 0;
  auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), seconds);
  if (ec == std::errc() && end == value.data() + value.size() && seconds >= 0) {
    return std::chrono::seconds(std::min<std::int64_t>(seconds, 86'400));
  }
  if (ec == std::errc::result_out_of_range) return std::chrono::seconds(86'400);
  std::optional<std::int64_t> date = parseHttpDate(value);
  if (!date) return std::nullopt;
  return std::chrono::seconds(std::clamp<std::int64_t>(*date - now, 0, 86'400));
}

}  // namespace

std::optional<std::chrono::milliseconds> retryPause(const HttpResponseHead& head, int retry,
                                                    std::int64_t nowUnixSeconds) {
  // This is checked before the status, so a fourth retry is refused even when Retry-After asks for
  // one.
  if (retry > kMaxRetries) return std::nullopt;
  switch (head.status) {
    case 429:
    case 503:
      // When no readable Retry-After is given, 429 and 503 fall back to the same doubling as 502
      // and 504.
      if (auto asked = retryAfter(head, nowUnixSeconds)) return asked;
      return backoff(retry);
    case 502:
    case 504: return backoff(retry);
    default: return std::nullopt;
  }
}
