#include "platform/request_pacer.h"

#include <algorithm>
#include <charconv>
#include <optional>
#include <thread>

#include "platform/duration.h"

namespace {

// The server counts requests as they arrive, and one request may take longer to get there than
// the one a window before it; waiting this much longer than the window keeps such a pair apart.
constexpr std::chrono::milliseconds kArrivalSlack{250};

// How often a waiting request asks its context whether its client is still there.
constexpr std::chrono::milliseconds kCancelPoll{50};

}  // namespace

Result<RateLimit> parseRateLimit(std::string_view text) {
  if (text == "0") return RateLimit{};
  Error invalid = makeError("expected requests per window such as 50/10s, or 0 for no limit; got \"" +
                            std::string(text) + "\"");
  std::size_t slash = text.find('/');
  if (slash == std::string_view::npos) return invalid;
  std::string_view count = text.substr(0, slash);
  int requests = 0;
  auto [end, ec] = std::from_chars(count.data(), count.data() + count.size(), requests);
  if (ec != std::errc() || end != count.data() + count.size() || requests <= 0) return invalid;
  std::optional<std::chrono::milliseconds> window = parseDuration(text.substr(slash + 1));
  if (!window) return invalid;
  return RateLimit{requests, *window};
}

SendWindow::TimePoint SendWindow::nextFree(TimePoint now) const {
  if (limit_.requests <= 0 || sent_.size() < static_cast<std::size_t>(limit_.requests)) return now;
  return std::max(now, sent_.front() + limit_.window + kArrivalSlack);
}

void SendWindow::count(TimePoint at) {
  if (limit_.requests <= 0) return;
  sent_.push_back(at);
  if (sent_.size() > static_cast<std::size_t>(limit_.requests)) sent_.pop_front();
}

bool RequestPacer::acquire(const Context& context) {
  if (unlimited_) return !context.cancelled();
  MutexLock hold(mu_);
  std::uint64_t ticket = nextTicket_++;
  line_.push_back(ticket);
  for (;;) {
    if (context.cancelled()) {
      leave(ticket);
      return false;
    }
    auto now = std::chrono::steady_clock::now();
    TimePoint wakeAt = now + kCancelPoll;
    if (tryTake(ticket, now, wakeAt)) return true;
    turn_.wait_until(mu_, wakeAt);
  }
}

bool RequestPacer::tryTake(std::uint64_t ticket, TimePoint now, TimePoint& wakeAt) {
  if (line_.front() != ticket) return false;
  TimePoint free = window_.nextFree(now);
  if (free > now) {
    wakeAt = std::min(wakeAt, free);
    return false;
  }
  window_.count(now);
  line_.pop_front();
  turn_.notify_all();  // the next in line may go at once
  return true;
}

void RequestPacer::leave(std::uint64_t ticket) {
  bool wasFirst = line_.front() == ticket;
  line_.erase(std::find(line_.begin(), line_.end(), ticket));
  if (wasFirst) turn_.notify_all();
}

bool sleepUntil(const Context& context, std::chrono::steady_clock::time_point until) {
  for (;;) {
    if (context.cancelled()) return false;
    auto now = std::chrono::steady_clock::now();
    if (now >= until) return true;
    std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(until - now, kCancelPoll));
  }
}
