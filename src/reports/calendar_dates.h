#pragma once
// Calendar dates as Basecamp writes them (YYYY-MM-DD), and moments in the machine's local time
// zone (the TZ variable selects it), for the reports of what is due. Pure and thread-safe.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// A strict YYYY-MM-DD that names a real day; nothing for any other text.
std::optional<std::chrono::sys_days> parseDate(std::string_view text);

std::string formatDate(std::chrono::sys_days day);

// "2026-03-10" moved by `days` (negative: back); "" when the text is not a date.
std::string addDays(std::string_view date, std::int64_t days);

// Whole days from `from` to `to` (negative when `to` is earlier); nothing when either is not a date.
std::optional<std::int64_t> daysBetween(std::string_view from, std::string_view to);

// "Mon" to "Sun".
std::string weekdayName(std::chrono::sys_days day);

// A moment as the local wall clock shows it.
struct LocalMoment {
  std::string date;  // YYYY-MM-DD
  std::string time;  // HH:MM
};
LocalMoment localMoment(std::int64_t unixSeconds);
