/*
 * Gives the real wall clock as one shared Clock instance, returned by Clock::system().
 */
#include "platform/clock.h"

namespace {
class SystemClock : public Clock {
 public:
  std::chrono::system_clock::time_point now() const override { return std::chrono::system_clock::now(); }
};
}  // namespace

const Clock& Clock::system() {
  static const SystemClock clock;
  return clock;
}
