#include "reports/local_time.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

namespace {

class ZoneTest : public ::testing::Test {
 protected:
  void use(const char* zone) {
    ::setenv("TZ", zone, 1);
    ::tzset();
  }
  void TearDown() override {
    if (saved_) ::setenv("TZ", saved_->c_str(), 1);
    else ::unsetenv("TZ");
    ::tzset();
  }
  std::optional<std::string> saved_ = std::getenv("TZ") ? std::optional<std::string>(std::getenv("TZ")) : std::nullopt;
};

TEST_F(ZoneTest, TodayAndActivityWindow) {
  use("America/New_York");
  // 2026-03-09 02:30 UTC is 2026-03-08 22:30 in New York (after the spring change).
  auto clock = FixedClock::atUnixSeconds(1'773'023'400);
  EXPECT_EQ(localDate(clock), "2026-03-08");
  // Seven local days back keeps 22:30 local time, which was then still winter time (UTC-5).
  EXPECT_EQ(utcDaysAgo(clock, 7), "2026-03-02T03:30:00Z");
  EXPECT_EQ(utcDaysAgo(clock, 0), "2026-03-09T02:30:00Z");
  EXPECT_EQ(utcDaysAgo(clock, -1), "2026-03-10T02:30:00Z");
  use("UTC");
  EXPECT_EQ(utcDaysAgo(FixedClock::atUnixSeconds(1'772'323'200), 1), "2026-02-28T00:00:00Z");
  // Years before 1000 keep four digits: 2026-03-01 moved back 738,000 days is 0005-08-03.
  EXPECT_EQ(utcDaysAgo(FixedClock::atUnixSeconds(1'772'323'200), 738'000), "0005-08-03T00:00:00Z");
}

}  // namespace
