#pragma once
// Threads for handlers that block (they wait on other servers for seconds), so that the event
// loop never does. A job never waits for another: when no thread is idle a new one starts, so the
// calls of different requests run in parallel. A thread left idle for a minute ends. Thread-safe.

#include <functional>
#include <memory>

class WorkerPool {
 public:
  WorkerPool();
  // Idle threads end; busy ones end after their job. Does not wait for them.
  ~WorkerPool();
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  // Runs `job` on a worker thread, or on the calling thread when no thread can be started.
  void post(std::function<void()> job);
  // The jobs posted and not yet returned (their captures gone too).
  int busy() const;

 private:
  struct State;
  std::shared_ptr<State> state_;  // shared with the threads, which may outlive the pool
};
