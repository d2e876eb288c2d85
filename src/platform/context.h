#pragma once
// A Context travels from an inbound request to every outbound request made on its behalf. When
// the inbound client goes away, the context reports itself cancelled and outbound work stops.

#include <atomic>
#include <chrono>

class Context {
 public:
  virtual ~Context() = default;
  // Cheap enough to call from a transfer's progress callback. Thread-safe.
  virtual bool cancelled() const = 0;

  // A context that is never cancelled, for work without an inbound client.
  static const Context& background();
};

// The context of a request read from a connected socket: cancelled once the peer has reset the
// connection, or has closed its side with no further request waiting. It peeks at the socket
// without consuming anything, so a pipelined next request followed by a half-close does not count
// as going away. Cancelled also once `parent` is (a server that stops). `fd` must stay open while
// the context is in use, and `parent` must outlive it.
class SocketContext : public Context {
 public:
  explicit SocketContext(int fd, const Context& parent = Context::background()) : fd_(fd), parent_(parent) {}
  bool cancelled() const override;
  // Told by the server whether bytes of a further request already sit in its own buffer, where
  // a peek at the socket cannot see them.
  void setRequestWaiting(bool waiting) { requestWaiting_ = waiting; }

 private:
  int fd_;
  const Context& parent_;
  std::atomic<bool> requestWaiting_{false};
  mutable std::atomic<bool> gone_{false};
};

// A context cancelled by hand: by a server that stops, and in tests and benchmarks.
class ManualContext : public Context {
 public:
  void cancel() { cancelled_ = true; }
  bool cancelled() const override { return cancelled_; }

 private:
  std::atomic<bool> cancelled_{false};
};

// A context that also ends at a deadline: cancelled once its parent is, or once the deadline has
// passed. `parent` must outlive it.
class DeadlineContext : public Context {
 public:
  DeadlineContext(const Context& parent, std::chrono::steady_clock::time_point deadline)
      : parent_(parent), deadline_(deadline) {}
  bool cancelled() const override { return expired() || parent_.cancelled(); }
  // True once the deadline has passed, whatever the parent says.
  bool expired() const { return std::chrono::steady_clock::now() >= deadline_; }

 private:
  const Context& parent_;
  std::chrono::steady_clock::time_point deadline_;
};
