#include "platform/request_pacer.h"

#include <algorithm>
#include <charconv>
#include <optional>
#include <thread>

namespace {

// The server counts requests as they arrive, and one request may take longer to get there than
// the one a window before it; waiting this much longer than the window keeps such a pair apart.
constexpr std::chrono::milliseconds kArrivalSlack{250};

// How often a waiting request asks its context whether its client is still there.
constexpr std::chrono::milliseconds kCancelPoll{50};

template <class Int>
bool parseWhole(std::string_view digits, Int& out) {
  auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), out);
  return ec == std::errc() && end == digits.data() + digits.size() && !digits.empty();
}

std::optional<std::chrono::milliseconds> parseWindow(std::string_view text) {
  struct Unit {
    std::string_view suffix;
    long long milliseconds;
  };
  for (Unit unit : {Unit{"ms", 1}, Unit{"s", 1000}, Unit{"m", 60'000}}) {
    if (text.size() <= unit.suffix.size() || !text.ends_with(unit.suffix)) continue;
    long long count = 0;
    if (!parseWhole(text.substr(0, text.size() - unit.suffix.size()), count)) return std::nullopt;
    if (count <= 0 || count > 86'400'000 / unit.milliseconds) return std::nullopt;
    return std::chrono::milliseconds(count * unit.milliseconds);
  }
  return std::nullopt;
}

}  // namespace

Result<RateLimit> parseRateLimit(std::string_view text) {
  if (text == "0") return RateLimit{};
  Error invalid = makeError("expected requests per window such as 50/10s, or 0 for no limit; got \"" +
                            std::string(text) + "\"");
  std::size_t slash = text.find('/');
  if (slash == std::string_view::npos) return invalid;
  int requests = 0;
  if (!parseWhole(text.substr(0, slash), requests) || requests <= 0) return invalid;
  std::optional<std::chrono::milliseconds> window = parseWindow(text.substr(slash + 1));
  if (!window) return invalid;
  return RateLimit{requests, *window};
}

RequestPacer::TimePoint RequestPacer::reserve(TimePoint now) {
  if (limit_.requests <= 0) return now;
  MutexLock hold(mu_);
  TimePoint at = now;
  if (reserved_.size() >= static_cast<std::size_t>(limit_.requests)) {
    at = std::max(now, reserved_.front() + limit_.window + kArrivalSlack);
    reserved_.pop_front();
  }
  // Callers read the clock before taking the lock; keep the moments in order all the same.
  if (!reserved_.empty()) at = std::max(at, reserved_.back());
  reserved_.push_back(at);
  return at;
}

bool sleepUntil(const Context& context, std::chrono::steady_clock::time_point until) {
  for (;;) {
    if (context.cancelled()) return false;
    auto now = std::chrono::steady_clock::now();
    if (now >= until) return true;
    std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(until - now, kCancelPoll));
  }
}
