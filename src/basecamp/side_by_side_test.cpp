/*
 * Checks that sideBySide calls each index exactly once within a width of six, with calls
 * overlapping for large counts. It also checks that width one runs in order on the caller.
 */
#include "basecamp/side_by_side.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace {

TEST(SideBySide, EveryIndexOnceWithinTheWidth) {
  // Counts below, at and well above the width are tried. Count 0 must make no call, and count 1
  // runs on the caller alone.
  for (std::size_t count : {0, 1, 5, 40}) {
    std::vector<std::atomic<int>> calls(count);
    std::atomic<int> now{0};
    std::atomic<int> most{0};
    sideBySide(count, 6, [&](std::size_t i) {
      int inside = ++now;
      int seen = most.load();
      while (inside > seen && !most.compare_exchange_weak(seen, inside)) {
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
      ++calls[i];
      --now;
    });
    for (std::size_t i = 0; i < count; ++i) EXPECT_EQ(calls[i].load(), 1) << "count " << count << " index " << i;
    EXPECT_LE(most.load(), 6) << count;
    if (count == 40) {
      EXPECT_GE(most.load(), 2);  // the reads did overlap
    }
  }
}

TEST(SideBySide, WidthOneRunsInOrderOnTheCallingThread) {
  std::vector<std::size_t> order;
  const auto caller = std::this_thread::get_id();
  sideBySide(4, 1, [&](std::size_t i) {
    EXPECT_EQ(std::this_thread::get_id(), caller);
    // No lock is needed here: width 1 starts no helper, so only the caller touches order.
    order.push_back(i);
  });
  EXPECT_EQ(order, (std::vector<std::size_t>{0, 1, 2, 3}));
}

}  // namespace
