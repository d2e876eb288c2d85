#include "server/worker_pool.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <system_error>
#include <thread>

#include "platform/log.h"
#include "platform/mutex.h"

namespace {

constexpr auto kIdleExit = std::chrono::seconds(60);

bool startDetached(std::function<void()> body) {
  try {
    std::thread(std::move(body)).detach();
    return true;
  } catch (const std::system_error& e) {
    logf("http: cannot start a worker thread: {}", e.what());
    return false;
  }
}

}  // namespace

struct WorkerPool::State {
  State(Limits limits, StartThread startThread) : limits(limits), startThread(std::move(startThread)) {}

  const Limits limits;
  const StartThread startThread;
  Mutex mu;
  std::condition_variable_any ready;
  std::deque<std::function<void()>> jobs GUARDED_BY(mu);  // accepted, not yet taken by a thread
  int threads GUARDED_BY(mu) = 0;                         // running, or about to
  int running GUARDED_BY(mu) = 0;                         // threads inside a job
  bool closing GUARDED_BY(mu) = false;

  // The next job, or an empty one once the thread has been idle too long or the pool is gone;
  // the thread then counts itself out.
  std::function<void()> take() EXCLUDES(mu) {
    MutexLock hold(mu);
    auto until = std::chrono::steady_clock::now() + kIdleExit;
    while (jobs.empty() && !closing && ready.wait_until(mu, until) != std::cv_status::timeout) {
    }
    if (jobs.empty()) {
      --threads;
      return {};
    }
    auto job = std::move(jobs.front());
    jobs.pop_front();
    ++running;
    return job;
  }

  void returned() EXCLUDES(mu) {
    MutexLock hold(mu);
    --running;
  }

  static void work(const std::shared_ptr<State>& state) {
    while (auto job = state->take()) {
      job();
      job = nullptr;  // what it holds goes now, not when the next job comes
      state->returned();
    }
  }

  // Whether a thread will take one more job: an idle one, a new one, or (queued) a busy one.
  bool roomForOne(const std::shared_ptr<State>& self) REQUIRES(mu) {
    int idle = threads - running;
    if (static_cast<int>(jobs.size()) < idle) return true;
    if (threads < limits.threads && startThread([self] { work(self); })) {
      ++threads;
      return true;
    }
    int waiting = static_cast<int>(jobs.size()) - idle;
    return threads > 0 && waiting < limits.queued;
  }
};

WorkerPool::WorkerPool(Limits limits, StartThread startThread)
    : state_(std::make_shared<State>(limits, startThread ? std::move(startThread) : StartThread(startDetached))) {}

WorkerPool::~WorkerPool() {
  MutexLock hold(state_->mu);
  state_->closing = true;
  state_->ready.notify_all();
}

int WorkerPool::busy() const {
  MutexLock hold(state_->mu);
  return static_cast<int>(state_->jobs.size()) + state_->running;
}

bool WorkerPool::post(std::function<void()> job) {
  MutexLock hold(state_->mu);
  if (state_->closing || !state_->roomForOne(state_)) return false;
  state_->jobs.push_back(std::move(job));
  state_->ready.notify_one();
  return true;
}
