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
}  // namespace

struct WorkerPool::State {
  Mutex mu;
  std::condition_variable_any ready;
  std::deque<std::function<void()>> jobs GUARDED_BY(mu);
  std::size_t idle GUARDED_BY(mu) = 0;  // threads waiting for a job
  int busy GUARDED_BY(mu) = 0;          // jobs posted and not yet returned
  bool closing GUARDED_BY(mu) = false;

  // The next job, or an empty one once the thread has been idle too long or the pool is gone.
  std::function<void()> take() EXCLUDES(mu) {
    MutexLock hold(mu);
    ++idle;
    auto until = std::chrono::steady_clock::now() + kIdleExit;
    while (jobs.empty() && !closing && ready.wait_until(mu, until) != std::cv_status::timeout) {
    }
    --idle;
    if (jobs.empty()) return {};
    auto job = std::move(jobs.front());
    jobs.pop_front();
    return job;
  }

  void returned() EXCLUDES(mu) {
    MutexLock hold(mu);
    --busy;
  }

  static void work(State& state, std::function<void()> job) {
    while (job) {
      job();
      job = nullptr;  // what it holds goes now, not when the next job comes
      state.returned();
      job = state.take();
    }
  }
};

WorkerPool::WorkerPool() : state_(std::make_shared<State>()) {}

WorkerPool::~WorkerPool() {
  MutexLock hold(state_->mu);
  state_->closing = true;
  state_->ready.notify_all();
}

int WorkerPool::busy() const {
  MutexLock hold(state_->mu);
  return state_->busy;
}

void WorkerPool::post(std::function<void()> job) {
  {
    MutexLock hold(state_->mu);
    ++state_->busy;
    if (state_->idle > state_->jobs.size()) {  // a waiting thread not yet claimed takes it
      state_->jobs.push_back(std::move(job));
      state_->ready.notify_one();
      return;
    }
  }
  // Held apart from the thread, so that the job survives a thread that cannot start.
  auto first = std::make_shared<std::function<void()>>(std::move(job));
  try {
    std::thread([state = state_, first]() mutable {
      auto job = std::move(*first);
      first.reset();
      State::work(*state, std::move(job));
    }).detach();
  } catch (const std::system_error& e) {
    // Slower but answered: the caller's thread runs it.
    logf("http: cannot start a worker thread: {}", e.what());
    (*first)();
    first.reset();
    state_->returned();
  }
}
