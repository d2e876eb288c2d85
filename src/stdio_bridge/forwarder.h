#pragma once
// Forwards the host's messages to the endpoint side by side, so that one slow call holds up no
// other message, on at most `maxForwards` threads of its own; messages beyond that wait their
// turn in order. A request the host cancels is aborted (its connection closed, which the server
// takes as the caller going away) and gets no reply. Thread-safe.

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <list>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/http_client.h"
#include "platform/mutex.h"
#include "stdio_bridge/bridge_config.h"
#include "stdio_bridge/host_message.h"
#include "stdio_bridge/output.h"

class Forwarder {
 public:
  // `onDone` is called on a forwarding thread each time a message is done with. `client`,
  // `config` and `output` must outlive the Forwarder.
  Forwarder(HttpClient& client, const BridgeConfig& config, Output& output, std::size_t maxForwards,
            std::function<void()> onDone);
  // Waits for every message handed over to be done with.
  ~Forwarder();
  Forwarder(const Forwarder&) = delete;
  Forwarder& operator=(const Forwarder&) = delete;

  // Never waits: the message is queued when every thread is busy.
  void submit(std::string line, HostMessage message) EXCLUDES(mu_);
  // Aborts the requests with this id (JSON text), waiting or under way; their replies are dropped.
  void cancel(const std::string& idJson) EXCLUDES(mu_);
  void cancelAll() EXCLUDES(mu_);
  // Messages handed over and not yet done with.
  std::size_t pending() const EXCLUDES(mu_);
  // False when so much waits already that the host's input should wait too.
  bool hasRoom() const EXCLUDES(mu_);

 private:
  struct Job;

  void work() EXCLUDES(mu_);
  std::shared_ptr<Job> next() EXCLUDES(mu_);
  void run(Job& job);
  void finished(const std::shared_ptr<Job>& job) EXCLUDES(mu_);
  bool startThread() REQUIRES(mu_);

  HttpClient& client_;
  const BridgeConfig& config_;
  Output& output_;
  const std::size_t maxForwards_;
  const std::function<void()> onDone_;

  mutable Mutex mu_;
  std::condition_variable_any ready_;  // a message waits, or the Forwarder is closing
  std::deque<std::shared_ptr<Job>> waiting_ GUARDED_BY(mu_);
  std::size_t waitingBytes_ GUARDED_BY(mu_) = 0;
  std::list<std::shared_ptr<Job>> pending_ GUARDED_BY(mu_);  // waiting or under way
  std::vector<std::thread> threads_ GUARDED_BY(mu_);
  std::size_t idle_ GUARDED_BY(mu_) = 0;  // threads waiting for a message
  bool closing_ GUARDED_BY(mu_) = false;
};
