/*
 * Hands out a fixed number of slots in ticket order. Each caller of acquire takes the next ticket
 * and joins the back of line_. It may take a slot only from the front of the line while inFlight_
 * is below capacity_. A Slot owns one taken slot and returns it through giveBack once, on release
 * or on destruction.
 */
#include "basecamp/request_slots.h"

#include <algorithm>
#include <chrono>

namespace {

// How often a waiting caller asks its context whether it is still wanted.
constexpr auto kCancelPoll = std::chrono::milliseconds(50);

}  // namespace

RequestSlots::Slot& RequestSlots::Slot::operator=(Slot&& other) noexcept {
  // Without this check, self-assignment would give the slot back and leave this Slot empty.
  if (this != &other) {
    release();
    owner_ = other.owner_;
    other.owner_ = nullptr;
  }
  return *this;
}

void RequestSlots::Slot::release() {
  if (owner_ == nullptr) return;
  owner_->giveBack();
  owner_ = nullptr;
}

RequestSlots::Slot RequestSlots::acquire(const Context& context) {
  MutexLock hold(mu_);
  const std::uint64_t ticket = nextTicket_++;
  line_.push_back(ticket);
  for (;;) {
    if (context.cancelled()) {
      leave(ticket);
      return Slot();
    }
    if (line_.front() == ticket && inFlight_ < capacity_) {
      ++inFlight_;
      line_.pop_front();
      freed_.notify_all();  // the next in line may take another free slot
      return Slot(this);
    }
    // Waits at most 50 ms, so a cancelled context is noticed even when no slot is freed.
    freed_.wait_for(mu_, kCancelPoll);
  }
}

void RequestSlots::giveBack() {
  {
    MutexLock hold(mu_);
    --inFlight_;
  }
  freed_.notify_all();
}

void RequestSlots::leave(std::uint64_t ticket) {
  // Removing a ticket from the front lets the next caller go, so every waiter is woken.
  line_.erase(std::find(line_.begin(), line_.end(), ticket));
  freed_.notify_all();
}

int RequestSlots::inFlight() const {
  MutexLock hold(mu_);
  return inFlight_;
}
