#pragma once
// At most N requests to Basecamp in flight across the whole process, whatever the number of tool
// calls and of reads each call runs side by side: a browser's habit with one host (6), which keeps
// Basecamp's per-second limits and our own descriptors out of trouble. Callers wait in the order
// they asked; one whose context is cancelled leaves the line at once.

#include <condition_variable>
#include <cstdint>
#include <deque>

#include "platform/context.h"
#include "platform/mutex.h"

class RequestSlots {
 public:
  // Holds one slot until it is destroyed or released.
  class Slot {
   public:
    Slot() = default;
    explicit Slot(RequestSlots* owner) : owner_(owner) {}
    Slot(Slot&& other) noexcept : owner_(other.owner_) { other.owner_ = nullptr; }
    Slot& operator=(Slot&& other) noexcept;
    Slot(const Slot&) = delete;
    Slot& operator=(const Slot&) = delete;
    ~Slot() { release(); }

    bool held() const { return owner_ != nullptr; }
    void release();

   private:
    RequestSlots* owner_ = nullptr;
  };

  explicit RequestSlots(int capacity) : capacity_(capacity) {}
  RequestSlots(const RequestSlots&) = delete;
  RequestSlots& operator=(const RequestSlots&) = delete;

  // Waits for a free slot behind the callers that asked before. An empty Slot when the context
  // was cancelled first. Thread-safe; the RequestSlots must outlive every Slot it gave.
  Slot acquire(const Context& context) EXCLUDES(mu_);

  int inFlight() const EXCLUDES(mu_);

 private:
  void giveBack() EXCLUDES(mu_);
  void leave(std::uint64_t ticket) REQUIRES(mu_);

  const int capacity_;
  mutable Mutex mu_;
  std::condition_variable_any freed_;  // a slot was given back, or the line moved
  int inFlight_ GUARDED_BY(mu_) = 0;
  std::deque<std::uint64_t> line_ GUARDED_BY(mu_);
  std::uint64_t nextTicket_ GUARDED_BY(mu_) = 0;
};
