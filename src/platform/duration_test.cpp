/*
 * Checks rounding and formatting together on each case, from values below a millisecond up to
 * hours.
 */
#include "platform/duration.h"

#include <gtest/gtest.h>

using namespace std::chrono;

TEST(Duration, Notation) {
  struct Case {
    nanoseconds elapsed;
    const char* expected;
  };
  // 1'234'600ns rounds to 1235ms and 1'499'999ns to 1ms, which tests rounding half up. 400µs
  // rounds to zero and prints "0s".
  const Case cases[] = {
      {microseconds(400), "0s"},        {microseconds(500), "1ms"},
      {milliseconds(12), "12ms"},       {milliseconds(999), "999ms"},
      {seconds(1), "1s"},               {milliseconds(1500), "1.5s"},
      {microseconds(1'234'600), "1.235s"}, {milliseconds(59'999), "59.999s"},
      {seconds(60), "1m0s"},            {seconds(61), "1m1s"},
      {milliseconds(123'004), "2m3.004s"}, {hours(1), "1h0m0s"},
      {hours(2) + seconds(5), "2h0m5s"}, {nanoseconds(1'499'999), "1ms"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(formatDuration(roundToMilliseconds(c.elapsed)), c.expected) << c.elapsed.count() << "ns";
  }
}
