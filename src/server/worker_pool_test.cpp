#include "server/worker_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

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
  int count(int& counter) {
    std::lock_guard lock(mu);
    return counter;
  }
  void release() {
    std::lock_guard lock(mu);
    open = true;
    changed.notify_all();
  }
};

TEST(WorkerPool, JobsRunSideBySide) {
  Gate gate;
  WorkerPool pool;
  for (int i = 0; i < 6; ++i) EXPECT_TRUE(pool.post([&gate] { gate.job(); }));
  // Each job waits for the gate: they can only all have started on threads of their own.
  EXPECT_TRUE(gate.waitFor(gate.started, 6));
  gate.release();
  EXPECT_TRUE(gate.waitFor(gate.finished, 6));
}

TEST(WorkerPool, LaterJobsRunToo) {
  Gate gate;
  gate.release();
  WorkerPool pool;
  for (int round = 1; round <= 3; ++round) {
    EXPECT_TRUE(pool.post([&gate] { gate.job(); }));
    EXPECT_TRUE(gate.waitFor(gate.finished, round));
  }
}

TEST(WorkerPool, BusyThreadsThenAFullQueueRefuse) {
  Gate gate;
  WorkerPool pool(WorkerPool::Limits{2, 3});
  for (int i = 0; i < 2; ++i) EXPECT_TRUE(pool.post([&gate] { gate.job(); }));
  ASSERT_TRUE(gate.waitFor(gate.started, 2));
  // Both threads are busy: three jobs wait for them, the next is refused and never runs.
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(pool.post([&gate] { gate.job(); })) << i;
  EXPECT_FALSE(pool.post([&gate] { gate.job(); }));
  EXPECT_EQ(pool.busy(), 5);
  EXPECT_EQ(gate.count(gate.started), 2);
  // The queued ones run once threads are free again, and then there is room for more.
  gate.release();
  EXPECT_TRUE(gate.waitFor(gate.finished, 5));
  EXPECT_TRUE(pool.post([&gate] { gate.job(); }));
  EXPECT_TRUE(gate.waitFor(gate.finished, 6));
  EXPECT_EQ(gate.count(gate.started), 6);
}

TEST(WorkerPool, NoThreadAtAllRefusesAtOnce) {
  bool ran = false;
  WorkerPool pool(WorkerPool::Limits{4, 16}, [](const std::function<void()>&) { return std::thread(); });
  EXPECT_FALSE(pool.post([&ran] { ran = true; }));
  EXPECT_FALSE(ran);
  EXPECT_EQ(pool.busy(), 0);
}

TEST(WorkerPool, JobsQueueBehindTheThreadsThatDidStart) {
  Gate gate;
  int starts = 0;
  // One thread starts, every later attempt fails: jobs wait for that one thread, in order.
  WorkerPool pool(WorkerPool::Limits{4, 2}, [&starts](std::function<void()> body) {
    if (++starts > 1) return std::thread();
    return std::thread(std::move(body));
  });
  EXPECT_TRUE(pool.post([&gate] { gate.job(); }));
  ASSERT_TRUE(gate.waitFor(gate.started, 1));
  EXPECT_TRUE(pool.post([&gate] { gate.job(); }));
  EXPECT_TRUE(pool.post([&gate] { gate.job(); }));
  EXPECT_FALSE(pool.post([&gate] { gate.job(); }));
  gate.release();
  EXPECT_TRUE(gate.waitFor(gate.finished, 3));
}

// The pool's end waits for the jobs it accepted: none outlives it on a thread of its own.
TEST(WorkerPool, ItsEndWaitsForTheJobsAccepted) {
  std::atomic<int> finished{0};
  {
    WorkerPool pool(WorkerPool::Limits{2, 4});
    for (int i = 0; i < 4; ++i) {
      EXPECT_TRUE(pool.post([&finished] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        ++finished;
      }));
    }
  }
  EXPECT_EQ(finished.load(), 4);
}

}  // namespace
