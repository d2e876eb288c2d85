#pragma once
// Threads for handlers that block (they wait on other servers for seconds), so that the event
// loop never does. The calls of different requests run in parallel on up to `threads` threads,
// started as needed; when all are busy, up to `queued` further jobs wait for one, in order. Beyond
// that, or when no thread runs and none can be started, a job is refused at once, so that its
// request can be answered instead of waiting without end. A thread left idle for a minute ends.
// Thread-safe.

#include <functional>
#include <memory>
#include <thread>

class WorkerPool {
 public:
  struct Limits {
    int threads;
    int queued;
  };
  // Tool calls mostly wait: on Basecamp, and on the rate limit that every call shares (50 requests
  // per 10 s; a status snapshot alone takes about 70). A few dozen threads serve every client a
  // person runs at once; more would only wait longer for the same rate limit, each with its stack.
  // Jobs that wait for a thread cost only their memory, and their time counts against their
  // deadline; a flood beyond the queue is refused rather than kept.
  static constexpr Limits kDefaultLimits{32, 256};

  // Starts `body` on a new thread of its own; a thread that is not joinable when none can be
  // started. Replaceable so that tests can play a process that has run out of threads.
  using StartThread = std::function<std::thread(std::function<void()> body)>;

  explicit WorkerPool(Limits limits = kDefaultLimits, StartThread startThread = {});
  // Idle threads end; busy ones end after the jobs queued, and are waited for: jobs that wait on
  // other servers must have been cancelled first.
  ~WorkerPool();
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  // Runs `job` on a worker thread, now or once one is free. False when it is refused: the queue
  // is full, or no thread can run it; `job` is then dropped without running.
  [[nodiscard]] bool post(std::function<void()> job);
  // The jobs accepted and not yet returned (their captures gone too).
  int busy() const;

 private:
  struct State;
  std::shared_ptr<State> state_;  // shared with the threads
};
