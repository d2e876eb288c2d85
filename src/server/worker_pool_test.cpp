#include "server/worker_pool.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace {

using namespace std::chrono_literals;

// Counts jobs that have started and holds them until released.
struct Gate {
  std::mutex mu;
  std::condition_variable changed;
  int started = 0;
  int finished = 0;
  bool open = false;

  void job() {
    std::unique_lock lock(mu);
    ++started;
    changed.notify_all();
    changed.wait_for(lock, 10s, [this] { return open; });
    ++finished;
    changed.notify_all();
  }
  bool waitFor(int& count, int n) {
    std::unique_lock lock(mu);
    return changed.wait_for(lock, 10s, [&] { return count >= n; });
  }
  void release() {
    std::lock_guard lock(mu);
    open = true;
    changed.notify_all();
  }
};

TEST(WorkerPool, JobsRunSideBySide) {
  Gate gate;
  {
    WorkerPool pool;
    for (int i = 0; i < 6; ++i) pool.post([&gate] { gate.job(); });
    // Each job waits for the gate: they can only all have started on threads of their own.
    EXPECT_TRUE(gate.waitFor(gate.started, 6));
    gate.release();
    EXPECT_TRUE(gate.waitFor(gate.finished, 6));
  }
}

TEST(WorkerPool, LaterJobsRunToo) {
  Gate gate;
  gate.release();
  WorkerPool pool;
  for (int round = 1; round <= 3; ++round) {
    pool.post([&gate] { gate.job(); });
    EXPECT_TRUE(gate.waitFor(gate.finished, round));
  }
}

}  // namespace
