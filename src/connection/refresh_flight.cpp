#include "connection/refresh_flight.h"

#include <chrono>

namespace {
// How often a waiting caller asks its context whether its client is still there.
constexpr std::chrono::milliseconds kCancelPoll{50};
}  // namespace

std::optional<Result<std::string>> RefreshFlight::awaitFlight(const Context& context, const Error& cancelledError) {
  std::uint64_t awaited = flights_ + 1;
  while (flights_ < awaited) {
    if (context.cancelled()) return Result<std::string>(cancelledError);
    landed_.wait_for(mu_, kCancelPoll);  // releases the lock while it waits
  }
  if (abandoned_) return std::nullopt;
  return outcome_;
}

std::optional<Result<std::string>> RefreshFlight::join(const Context& context, const Refresh& refresh,
                                                       const Error& cancelledError) {
  {
    MutexLock hold(mu_);
    if (flying_) return awaitFlight(context, cancelledError);
    flying_ = true;
  }
  Result<std::string> outcome = refresh();
  {
    MutexLock hold(mu_);
    flying_ = false;
    ++flights_;
    outcome_ = outcome;
    abandoned_ = !outcome.ok() && context.cancelled();
  }
  landed_.notify_all();
  return outcome;
}
