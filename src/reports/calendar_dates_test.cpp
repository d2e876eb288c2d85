/*
 * Checks date differences, day shifts and weekday names on fixed dates, and the conversion of a
 * moment to local time under a chosen zone. Every row with a day count is also checked in reverse:
 * shifting `from` by that count must give `to` back.
 */
#include "reports/calendar_dates.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>

namespace {

TEST(CalendarDates, DaysBetweenAndAdded) {
  struct Row {
    const char* name;
    const char* from;
    const char* to;
    std::optional<std::int64_t> days;
  };
  // The rows cover month ends, a leap day, a year boundary and negative counts, plus texts that
  // must yield nothing: a non-existent day, a word, a timestamp and the empty string.
  const Row rows[] = {
      {"same day", "2026-03-10", "2026-03-10", 0},
      {"across a month end", "2026-02-27", "2026-03-02", 3},
      {"across a leap day", "2028-02-28", "2028-03-01", 2},
      {"backwards", "2026-03-10", "2026-03-01", -9},
      {"across a year", "2025-12-31", "2026-01-01", 1},
      {"not a day", "2026-02-30", "2026-03-01", std::nullopt},
      {"not a date", "tomorrow", "2026-03-01", std::nullopt},
      {"a timestamp is not a date", "2026-03-01T00:00:00Z", "2026-03-01", std::nullopt},
      {"empty", "", "2026-03-01", std::nullopt},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(daysBetween(row.from, row.to), row.days) << row.name;
    if (row.days) {
      EXPECT_EQ(addDays(row.from, *row.days), row.to) << row.name;
    }
  }
  EXPECT_EQ(addDays("soon", 1), "");
  EXPECT_EQ(weekdayName(*parseDate("2026-03-10")), "Tue");
  EXPECT_EQ(weekdayName(*parseDate("2026-03-15")), "Sun");
}

TEST(CalendarDates, LocalMomentFollowsTheZone) {
  // The TZ value is copied before it is changed, because the environment is process-wide and other
  // tests in the same run would see the New York zone.
  const char* saved = std::getenv("TZ");
  std::string restore = saved != nullptr ? saved : "";
  ::setenv("TZ", "America/New_York", 1);
  ::tzset();
  // 2026-03-09 02:30 UTC is 22:30 the day before in New York.
  LocalMoment moment = localMoment(1'773'023'400);
  EXPECT_EQ(moment.date, "2026-03-08");
  EXPECT_EQ(moment.time, "22:30");
  // Restores the earlier TZ value, or removes it if there was none, then calls tzset again so
  // later local-time conversions use it.
  if (saved != nullptr) ::setenv("TZ", restore.c_str(), 1);
  else ::unsetenv("TZ");
  ::tzset();
}

}  // namespace
