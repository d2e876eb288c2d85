/*
 * Checks RequestSlots from several threads. It covers three things: the cap holds under
 * contention, a cancelled waiter leaves the line without costing a slot, and a moved Slot gives
 * back its slot exactly once.
 */
#include "basecamp/request_slots.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace {

TEST(RequestSlots, NeverMoreThanTheCapacityInFlight) {
  RequestSlots slots(6);
  std::atomic<int> now{0};
  std::atomic<int> most{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 16; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 20; ++i) {
        auto slot = slots.acquire(Context::background());
        ASSERT_TRUE(slot.held());
        int inside = ++now;
        int seen = most.load();
        // Raises most to the highest count seen inside at once. A failed exchange reloads seen,
        // and the loop stops once most is at least inside.
        while (inside > seen && !most.compare_exchange_weak(seen, inside)) {
        }
        std::this_thread::sleep_for(std::chrono::microseconds(200));
        --now;
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_LE(most.load(), 6);
  EXPECT_GE(most.load(), 2);  // they did overlap
  EXPECT_EQ(slots.inFlight(), 0);
}

TEST(RequestSlots, ACancelledWaiterLeavesAndTheNextGoes) {
  RequestSlots slots(1);
  auto first = slots.acquire(Context::background());
  ManualContext leaving;
  std::atomic<bool> gaveUp{false};
  // acquire checks the context first on every pass. So whether cancel runs before or after this
  // thread starts waiting, it returns an empty Slot.
  std::thread waiter([&] { gaveUp = !slots.acquire(leaving).held(); });
  leaving.cancel();
  waiter.join();
  EXPECT_TRUE(gaveUp);
  first.release();
  // This would block forever if the leaver's ticket had stayed at the front of the line.
  EXPECT_TRUE(slots.acquire(Context::background()).held());  // nothing was lost to the leaver
}

TEST(RequestSlots, ASlotMovesAndIsGivenBackOnce) {
  RequestSlots slots(1);
  {
    RequestSlots::Slot held = slots.acquire(Context::background());
    RequestSlots::Slot moved = std::move(held);
    EXPECT_EQ(slots.inFlight(), 1);
    // The second release finds owner_ already null and gives nothing back.
    moved.release();
    moved.release();
    EXPECT_EQ(slots.inFlight(), 0);
  }  // the slot moved from gives nothing back at its end
  EXPECT_EQ(slots.inFlight(), 0);
  EXPECT_TRUE(slots.acquire(Context::background()).held());
}

}  // namespace
