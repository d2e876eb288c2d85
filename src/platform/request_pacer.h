#pragma once
// Keeps outbound requests within a rate limit of the form "at most N requests in any window of W",
// for every thread of the process at once. A request counts from the moment it is let go, never
// from the moment it asked: a caller that leaves while it waits costs later callers nothing.

#include <chrono>
#include <condition_variable>
#include <cstdint>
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

// The moments at which the last N requests went, and the rule they give. Takes its time from the
// caller, so that tests can walk it through moments of their choosing. Not thread-safe.
class SendWindow {
 public:
  using TimePoint = std::chrono::steady_clock::time_point;

  explicit SendWindow(RateLimit limit) : limit_(limit) {}

  // The earliest moment, `now` or later, at which fewer than N counted requests lie within one
  // window (and a little) before it.
  TimePoint nextFree(TimePoint now) const;
  // Counts a request let go at `at`, which must not be earlier than the last one counted.
  void count(TimePoint at);

 private:
  RateLimit limit_;
  std::deque<TimePoint> sent_;  // the last N moments counted, in ascending order
};

class RequestPacer {
 public:
  explicit RequestPacer(RateLimit limit) : unlimited_(limit.requests <= 0), window_(limit) {}

  // Waits until the rate limit lets one more request go, behind the callers that asked before,
  // and counts it. False when the context is cancelled first: nothing is counted then, and the
  // caller behind it moves up. Thread-safe.
  bool acquire(const Context& context) EXCLUDES(mu_);

 private:
  using TimePoint = SendWindow::TimePoint;

  // True, with the request counted, when `ticket` is first in line and the window lets it go at
  // `now`. Otherwise `wakeAt` is moved no later than when it should look again.
  bool tryTake(std::uint64_t ticket, TimePoint now, TimePoint& wakeAt) REQUIRES(mu_);
  void leave(std::uint64_t ticket) REQUIRES(mu_);

  const bool unlimited_;
  Mutex mu_;
  std::condition_variable_any turn_;  // the line moved
  SendWindow window_ GUARDED_BY(mu_);
  std::deque<std::uint64_t> line_ GUARDED_BY(mu_);  // the tickets of waiting callers, in arrival order
  std::uint64_t nextTicket_ GUARDED_BY(mu_) = 0;
};

// Waits until `until`, asking the context a few times a second. False when the context was
// cancelled first.
bool sleepUntil(const Context& context, std::chrono::steady_clock::time_point until);
