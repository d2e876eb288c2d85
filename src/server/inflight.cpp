#include "server/inflight.h"

void Inflight::end() {
  if (active_.fetch_sub(1) != 1 || !stopping_) return;
  // Taking the lock orders the wake-up after a waiter's check: it cannot be missed.
  MutexLock hold(mu_);
  idle_.notify_all();
}

int Inflight::waitIdle(std::chrono::steady_clock::time_point deadline) {
  MutexLock hold(mu_);
  while (active_.load() != 0 && idle_.wait_until(mu_, deadline) != std::cv_status::timeout) {
  }
  return active_.load();
}
