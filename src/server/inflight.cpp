#include "server/inflight.h"

void Inflight::begin() {
  std::lock_guard lock(mu_);
  ++active_;
}

void Inflight::end() {
  std::lock_guard lock(mu_);
  if (--active_ == 0) idle_.notify_all();
}

int Inflight::waitIdle(std::chrono::steady_clock::time_point deadline) {
  std::unique_lock lock(mu_);
  idle_.wait_until(lock, deadline, [this] { return active_ == 0; });
  return active_;
}
