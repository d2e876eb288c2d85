#pragma once
// One token refresh at a time. Callers that find the token due while a refresh is already under
// way wait for that refresh and share its outcome instead of sending one of their own, so that a
// burst of tool calls costs the token endpoint one request.

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "platform/context.h"
#include "platform/mutex.h"
#include "platform/result.h"

class RefreshFlight {
 public:
  using Refresh = std::function<Result<std::string>()>;

  // Runs `refresh`, or waits for the one another thread is running and returns its outcome.
  // Nothing when the awaited refresh was abandoned because its own caller left: the caller should
  // look at the token again. `cancelledError` is returned when this caller leaves while waiting.
  std::optional<Result<std::string>> join(const Context& context, const Refresh& refresh,
                                          const Error& cancelledError) EXCLUDES(mu_);

 private:
  std::optional<Result<std::string>> awaitFlight(const Context& context, const Error& cancelledError)
      REQUIRES(mu_);

  Mutex mu_;
  std::condition_variable_any landed_;
  bool flying_ GUARDED_BY(mu_) = false;
  std::uint64_t flights_ GUARDED_BY(mu_) = 0;                  // refreshes completed so far
  std::optional<Result<std::string>> outcome_ GUARDED_BY(mu_);  // of the last one
  bool abandoned_ GUARDED_BY(mu_) = false;                     // the last one's caller had left
};
