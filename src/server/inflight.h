#pragma once
// Counts the requests being served, so that a stopping server can let them finish. Shared by the
// accepting side and every event loop. Thread-safe; counting takes no lock, as every request
// counts itself on its loop.

#include <atomic>
#include <chrono>
#include <condition_variable>

#include "platform/mutex.h"

class Inflight {
 public:
  void begin() { active_.fetch_add(1, std::memory_order_relaxed); }
  void end() EXCLUDES(mu_);
  // From now on connections close after the request they are serving.
  void stop() { stopping_ = true; }
  bool stopping() const { return stopping_; }
  // Waits until no request is being served or the deadline passes; returns how many still are.
  int waitIdle(std::chrono::steady_clock::time_point deadline) EXCLUDES(mu_);

 private:
  std::atomic<int> active_{0};
  std::atomic<bool> stopping_{false};
  Mutex mu_;  // only for waking waitIdle
  std::condition_variable_any idle_;
};

// Counts one request for as long as it lives.
class InflightRequest {
 public:
  explicit InflightRequest(Inflight& inflight) : inflight_(inflight) { inflight_.begin(); }
  ~InflightRequest() { inflight_.end(); }
  InflightRequest(const InflightRequest&) = delete;
  InflightRequest& operator=(const InflightRequest&) = delete;

 private:
  Inflight& inflight_;
};
