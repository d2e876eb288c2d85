/*
 * Converts between strict YYYY-MM-DD text and std::chrono day counts, and builds date arithmetic
 * on that: shifting a date by days, the days between two dates and a weekday name. Invalid text
 * yields nothing or an empty string rather than an error. Unix seconds are turned into local date
 * and time through localtime_r, which follows the process's time zone setting.
 */
#include "reports/calendar_dates.h"

#include <fmt/format.h>

#include <ctime>

namespace {

// Accepts digits only, so a sign or space fails; callers pass fixed-width slices, so the text is
// never empty.
std::optional<int> digits(std::string_view text) {
  int value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  return value;
}

}  // namespace

std::optional<std::chrono::sys_days> parseDate(std::string_view text) {
  // Length and dash positions are fixed, so "2026-3-1" and a timestamp such as
  // "2026-03-01T00:00:00Z" are rejected before any digit is read.
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
  auto year = digits(text.substr(0, 4));
  auto month = digits(text.substr(5, 2));
  auto day = digits(text.substr(8, 2));
  if (!year || !month || !day) return std::nullopt;
  std::chrono::year_month_day date{std::chrono::year(*year), std::chrono::month(static_cast<unsigned>(*month)),
                                   std::chrono::day(static_cast<unsigned>(*day))};
  // ok() rejects days that do not exist, such as 2026-02-30, month 13 or day 00.
  if (!date.ok()) return std::nullopt;
  return std::chrono::sys_days(date);
}

std::string formatDate(std::chrono::sys_days day) {
  std::chrono::year_month_day date(day);
  return fmt::format("{:04}-{:02}-{:02}", static_cast<int>(date.year()), static_cast<unsigned>(date.month()),
                     static_cast<unsigned>(date.day()));
}

std::string addDays(std::string_view date, std::int64_t days) {
  auto day = parseDate(date);
  if (!day) return "";
  return formatDate(*day + std::chrono::days(days));
}

std::optional<std::int64_t> daysBetween(std::string_view from, std::string_view to) {
  auto start = parseDate(from);
  auto end = parseDate(to);
  if (!start || !end) return std::nullopt;
  // The difference of two day counts: 2026-02-27 to 2026-03-02 gives 3, and the reverse order
  // gives -3.
  return (*end - *start).count();
}

std::string weekdayName(std::chrono::sys_days day) {
  static constexpr const char* kNames[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  // c_encoding numbers Sunday 0 to Saturday 6, matching the order of kNames.
  return kNames[std::chrono::weekday(day).c_encoding()];
}

LocalMoment localMoment(std::int64_t unixSeconds) {
  auto at = static_cast<std::time_t>(unixSeconds);
  std::tm parts{};
  ::localtime_r(&at, &parts);
  // std::tm counts years from 1900 and months from 0, hence the corrections.
  return {fmt::format("{:04}-{:02}-{:02}", parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday),
          fmt::format("{:02}:{:02}", parts.tm_hour, parts.tm_min)};
}
