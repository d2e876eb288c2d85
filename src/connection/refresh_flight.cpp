#include "connection/refresh_flight.h"

#include <chrono>

namespace {
// How often a waiting caller asks its context whether its client is still there.
constexpr std::chrono::milliseconds kCancelPoll{50};
}  // namespace

std::optional<Result<std::string>> RefreshFlight::awaitFlight(std::unique_lock<std::mutex>& lock,
                                                             const Context& context, const Error& cancelledError) {
  std::uint64_t awaited = flights_ + 1;
  while (flights_ < awaited) {
    if (context.cancelled()) return Result<std::string>(cancelledError);
    landed_.wait_for(lock, kCancelPoll);
  }
  if (abandoned_) return std::nullopt;
  return outcome_;
}

std::optional<Result<std::string>> RefreshFlight::join(const Context& context, const Refresh& refresh,
                                                       const Error& cancelledError) {
  std::unique_lock<std::mutex> lock(mu_);
  if (flying_) return awaitFlight(lock, context, cancelledError);
  flying_ = true;
  lock.unlock();
  Result<std::string> outcome = refresh();
  lock.lock();
  flying_ = false;
  ++flights_;
  outcome_ = outcome;
  abandoned_ = !outcome.ok() && context.cancelled();
  lock.unlock();
  landed_.notify_all();
  return outcome;
}
