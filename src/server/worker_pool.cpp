#include "server/worker_pool.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <list>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/log.h"
#include "platform/mutex.h"

namespace {

constexpr auto kIdleExit = std::chrono::seconds(60);

std::thread startPlainThread(std::function<void()> body) {
  try {
    return std::thread(std::move(body));
  } catch (const std::system_error& e) {
    logf("http: cannot start a worker thread: {}", e.what());
    return {};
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
  std::list<std::thread> started GUARDED_BY(mu);          // every thread not yet joined
  std::vector<std::thread> ended GUARDED_BY(mu);          // idle too long: returned, to be joined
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
      retire(std::this_thread::get_id());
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

  // The calling thread, about to return, is left for the pool to join. Unless the pool is closing:
  // it then joins every thread itself.
  void retire(std::thread::id self) REQUIRES(mu) {
    for (auto it = started.begin(); it != started.end(); ++it) {
      if (it->get_id() != self) continue;
      ended.push_back(std::move(*it));
      started.erase(it);
      return;
    }
  }

  // Joins the threads that have ended; each has nothing left to do but return.
  void joinEnded() REQUIRES(mu) {
    for (auto& thread : ended) thread.join();
    ended.clear();
  }

  // Whether a thread will take one more job: an idle one, a new one, or (queued) a busy one.
  bool roomForOne(const std::shared_ptr<State>& self) REQUIRES(mu) {
    int idle = threads - running;
    if (static_cast<int>(jobs.size()) < idle) return true;
    if (threads < limits.threads) {
      // The new thread waits for the lock held here: it is listed before it looks for a job.
      std::thread thread = startThread([self] { work(self); });
      if (thread.joinable()) {
        started.push_back(std::move(thread));
        ++threads;
        return true;
      }
    }
    int waiting = static_cast<int>(jobs.size()) - idle;
    return threads > 0 && waiting < limits.queued;
  }
};

WorkerPool::WorkerPool(Limits limits, StartThread startThread)
    : state_(std::make_shared<State>(limits, startThread ? std::move(startThread) : StartThread(startPlainThread))) {}

WorkerPool::~WorkerPool() {
  std::list<std::thread> threads;
  {
    MutexLock hold(state_->mu);
    state_->closing = true;
    state_->ready.notify_all();
    state_->joinEnded();
    threads.swap(state_->started);
  }
  for (auto& thread : threads) thread.join();
}

int WorkerPool::busy() const {
  MutexLock hold(state_->mu);
  return static_cast<int>(state_->jobs.size()) + state_->running;
}

bool WorkerPool::post(std::function<void()> job) {
  MutexLock hold(state_->mu);
  state_->joinEnded();
  if (state_->closing || !state_->roomForOne(state_)) return false;
  state_->jobs.push_back(std::move(job));
  state_->ready.notify_one();
  return true;
}
