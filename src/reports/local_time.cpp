#include "reports/local_time.h"

#include <algorithm>
#include <ctime>

#include <fmt/format.h>

namespace {

// Far beyond any useful window, and small enough for the calendar functions.
constexpr std::int64_t kMaxDays = 3'000'000;

std::tm localParts(std::time_t at) {
  std::tm parts{};
  ::localtime_r(&at, &parts);
  return parts;
}

std::string format(const std::tm& parts, const char* pattern) {
  char text[64];
  std::size_t n = std::strftime(text, sizeof text, pattern, &parts);
  return std::string(text, n);
}

}  // namespace

std::string localDate(const Clock& clock) {
  return format(localParts(static_cast<std::time_t>(clock.unixSeconds())), "%Y-%m-%d");
}

std::int64_t unixDaysAgo(const Clock& clock, std::int64_t days) {
  days = std::clamp(days, -kMaxDays, kMaxDays);
  std::tm parts = localParts(static_cast<std::time_t>(clock.unixSeconds()));
  parts.tm_mday -= static_cast<int>(days);
  parts.tm_isdst = -1;  // let the calendar decide whether summer time applies on that day
  return static_cast<std::int64_t>(std::mktime(&parts));
}

std::string utcDaysAgo(const Clock& clock, std::int64_t days) {
  std::time_t start = static_cast<std::time_t>(unixDaysAgo(clock, days));
  std::tm utc{};
  ::gmtime_r(&start, &utc);
  // strftime's %Y writes the year 3 as "3"; a date-time needs all four digits.
  return fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}Z", utc.tm_year + 1900, utc.tm_mon + 1, utc.tm_mday,
                     utc.tm_hour, utc.tm_min, utc.tm_sec);
}
