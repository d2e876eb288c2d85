#include "stdio_bridge/forwarder.h"

#include <algorithm>
#include <system_error>

#include "stdio_bridge/bridge.h"

namespace {

// The host's input waits (is not read) while this much waits to be forwarded: enough for any
// burst a host makes, little enough to keep the memory of a flood bounded.
constexpr std::size_t kMaxWaitingMessages = 1000;
constexpr std::size_t kMaxWaitingBytes = 32 * 1024 * 1024;

}  // namespace

struct Forwarder::Job {
  Job(std::string l, HostMessage m) : line(std::move(l)), message(std::move(m)) {}
  const std::string line;
  const HostMessage message;
  ManualContext context;  // cancelled by the host's cancellation or at shutdown
};

Forwarder::Forwarder(HttpClient& client, const BridgeConfig& config, Output& output, std::size_t maxForwards,
                     std::function<void()> onDone)
    : client_(client), config_(config), output_(output), maxForwards_(maxForwards), onDone_(std::move(onDone)) {}

Forwarder::~Forwarder() {
  std::vector<std::thread> threads;
  {
    MutexLock hold(mu_);
    closing_ = true;
    ready_.notify_all();
    threads.swap(threads_);  // no thread starts once closing
  }
  for (std::thread& thread : threads) thread.join();
}

void Forwarder::submit(std::string line, HostMessage message) {
  auto job = std::make_shared<Job>(std::move(line), std::move(message));
  MutexLock hold(mu_);
  waiting_.push_back(job);
  waitingBytes_ += job->line.size();
  pending_.push_back(job);
  if (idle_ >= waiting_.size()) {
    ready_.notify_one();
    return;
  }
  if (threads_.size() >= maxForwards_ || startThread() || !threads_.empty()) return;
  // No thread at all could start: the message is answered at once rather than never.
  waiting_.pop_back();
  waitingBytes_ -= job->line.size();
  pending_.pop_back();
  Forwarded refused = refuseMessage(config_, job->message, "cannot start a thread to forward the message");
  output_.note(refused.failure);
  if (refused.reply) (void)output_.reply(*refused.reply);
}

bool Forwarder::startThread() {
  try {
    threads_.emplace_back([this] { work(); });
    return true;
  } catch (const std::system_error&) {
    return false;
  }
}

void Forwarder::cancel(const std::string& idJson) {
  MutexLock hold(mu_);
  for (const auto& job : pending_) {
    if (job->message.kind == HostMessage::Kind::kRequest && job->message.idJson == idJson) job->context.cancel();
  }
}

void Forwarder::cancelAll() {
  MutexLock hold(mu_);
  for (const auto& job : pending_) job->context.cancel();
}

std::size_t Forwarder::pending() const {
  MutexLock hold(mu_);
  return pending_.size();
}

bool Forwarder::hasRoom() const {
  MutexLock hold(mu_);
  return waiting_.size() < kMaxWaitingMessages && waitingBytes_ < kMaxWaitingBytes;
}

void Forwarder::work() {
  while (std::shared_ptr<Job> job = next()) {
    run(*job);
    finished(job);
  }
}

// The next message to forward; none once the Forwarder closes and nothing waits.
std::shared_ptr<Forwarder::Job> Forwarder::next() {
  MutexLock hold(mu_);
  ++idle_;
  while (waiting_.empty() && !closing_) ready_.wait(mu_);
  --idle_;
  if (waiting_.empty()) return nullptr;
  std::shared_ptr<Job> job = std::move(waiting_.front());
  waiting_.pop_front();
  waitingBytes_ -= job->line.size();
  return job;
}

void Forwarder::run(Job& job) {
  if (job.context.cancelled()) return;
  Forwarded forwarded = forwardMessage(client_, config_, job.context, job.line, job.message);
  if (job.context.cancelled()) return;  // the host gave up on it, or the bridge is stopping
  if (!forwarded.failure.empty()) output_.note(forwarded.failure);
  if (forwarded.reply) (void)output_.reply(*forwarded.reply);
}

void Forwarder::finished(const std::shared_ptr<Job>& job) {
  {
    MutexLock hold(mu_);
    pending_.erase(std::find(pending_.begin(), pending_.end(), job));
  }
  if (onDone_) onDone_();
}
