#include "server/inflight.h"

void Inflight::begin() {
  MutexLock hold(mu_);
  ++active_;
}

void Inflight::end() {
  MutexLock hold(mu_);
  if (--active_ == 0) idle_.notify_all();
}

int Inflight::waitIdle(std::chrono::steady_clock::time_point deadline) {
  MutexLock hold(mu_);
  while (active_ != 0 && idle_.wait_until(mu_, deadline) != std::cv_status::timeout) {
  }
  return active_;
}
