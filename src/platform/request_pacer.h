#pragma once
// Keeps outbound requests within a rate limit of the form "at most N requests in any window of W",
// for every thread of the process at once. Each request reserves the earliest moment at which it
// may be sent and waits for it.

#include <chrono>
#include <deque>
#include <string_view>

#include "platform/context.h"
#include "platform/mutex.h"
#include "platform/result.h"

struct RateLimit {
  int requests = 0;  // 0: no limit
  std::chrono::milliseconds window{0};
};

// "50/10s", "5/1s", "100/1500ms", "600/1m"; "0" turns the limit off.
Result<RateLimit> parseRateLimit(std::string_view text);

class RequestPacer {
 public:
  using TimePoint = std::chrono::steady_clock::time_point;

  explicit RequestPacer(RateLimit limit) : limit_(limit) {}

  // Reserves a moment for one request, no earlier than `now`, at which fewer than N other
  // reserved requests lie within one window before it. Thread-safe.
  TimePoint reserve(TimePoint now) EXCLUDES(mu_);

 private:
  RateLimit limit_;
  Mutex mu_;
  std::deque<TimePoint> reserved_ GUARDED_BY(mu_);  // the last N reserved moments, in ascending order
};

// Waits until `until`, asking the context a few times a second. False when the context was
// cancelled first.
bool sleepUntil(const Context& context, std::chrono::steady_clock::time_point until);
