#include "platform/request_pacer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;
using TimePoint = SendWindow::TimePoint;

// The window walked through moments of the test's choosing.
TEST(SendWindow, NoMoreThanTheLimitInAnyWindow) {
  SendWindow window(RateLimit{3, seconds(10)});
  const TimePoint t0{};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(window.nextFree(t0 + seconds(i)), t0 + seconds(i));
    window.count(t0 + seconds(i));
  }
  // The fourth waits until the first has left the window (and a little more, for the journey
  // there), the fifth until the second has.
  const milliseconds slack(250);
  EXPECT_EQ(window.nextFree(t0 + seconds(3)), t0 + seconds(10) + slack);
  window.count(t0 + seconds(10) + slack);
  EXPECT_EQ(window.nextFree(t0 + seconds(10) + slack), t0 + seconds(11) + slack);
  // Long after, requests go at once again.
  EXPECT_EQ(window.nextFree(t0 + seconds(60)), t0 + seconds(60));
}

TEST(SendWindow, AskingCountsNothing) {
  SendWindow window(RateLimit{2, seconds(1)});
  const TimePoint t0{};
  window.count(t0);
  // Callers that ask and then leave, however many, move nothing: only what is sent counts.
  for (int i = 0; i < 100; ++i) EXPECT_EQ(window.nextFree(t0 + milliseconds(i)), t0 + milliseconds(i));
  window.count(t0 + milliseconds(100));
  EXPECT_EQ(window.nextFree(t0 + milliseconds(200)), t0 + milliseconds(1250));
}

TEST(SendWindow, OffMeansAtOnce) {
  SendWindow window(RateLimit{});
  const TimePoint t0{};
  for (int i = 0; i < 100; ++i) {
    EXPECT_EQ(window.nextFree(t0), t0);
    window.count(t0);
  }
}

// With a window of an hour, a request that has to wait would wait for the whole test: each
// acquire below either goes at once or gives up.
TEST(RequestPacer, CallersThatLeaveGiveTheirTurnBack) {
  RequestPacer pacer(RateLimit{2, std::chrono::hours(1)});
  ManualContext gone;
  gone.cancel();
  ASSERT_TRUE(pacer.acquire(Context::background()));
  for (int i = 0; i < 100; ++i) EXPECT_FALSE(pacer.acquire(gone));
  // One slot of the hour is left, for the next caller that stays.
  EXPECT_TRUE(pacer.acquire(Context::background()));
}

TEST(RequestPacer, WaitersThatLeaveMakeRoomForTheOnesBehind) {
  RequestPacer pacer(RateLimit{1, std::chrono::hours(1)});
  ASSERT_TRUE(pacer.acquire(Context::background()));  // the hour's one request
  // Callers queue up behind it, then all leave: none of them was counted.
  constexpr int kWaiters = 20;
  std::vector<ManualContext> contexts(kWaiters);
  std::atomic<int> refused{0};
  std::vector<std::thread> waiters;
  for (auto& context : contexts) {
    waiters.emplace_back([&pacer, &context, &refused] { refused += pacer.acquire(context) ? 0 : 1; });
  }
  for (auto& context : contexts) context.cancel();
  for (auto& waiter : waiters) waiter.join();
  EXPECT_EQ(refused, kWaiters);
}

TEST(RequestPacer, ADeadlineEndsTheWait) {
  RequestPacer pacer(RateLimit{1, std::chrono::hours(1)});
  ASSERT_TRUE(pacer.acquire(Context::background()));
  DeadlineContext bounded(Context::background(), std::chrono::steady_clock::now() + milliseconds(50));
  EXPECT_FALSE(pacer.acquire(bounded));
  EXPECT_TRUE(bounded.expired());
}

TEST(RequestPacer, OffMeansAtOnceUnlessCancelled) {
  RequestPacer pacer(RateLimit{});
  for (int i = 0; i < 100; ++i) EXPECT_TRUE(pacer.acquire(Context::background()));
  ManualContext gone;
  gone.cancel();
  EXPECT_FALSE(pacer.acquire(gone));
}

TEST(SleepUntil, EndsWhenTheContextIsCancelled) {
  ManualContext context;
  context.cancel();
  auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(sleepUntil(context, start + seconds(30)));
  EXPECT_TRUE(sleepUntil(Context::background(), start));
}

}  // namespace
