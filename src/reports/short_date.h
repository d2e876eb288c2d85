#pragma once
// shortDate: an RFC 3339 date-time from Basecamp to its calendar date.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// "YYYY-MM-DDThh:mm:ss[.fraction](Z|+hh:mm|-hh:mm)", checked strictly (see short_date.cpp),
// yields its first ten characters, "YYYY-MM-DD": the date in the timestamp's own offset, never
// converted to UTC or local time. Any other text is returned unchanged. Pure and thread-safe.
std::string shortDate(std::string_view text);

// The moment such a date-time names, in seconds since 1970-01-01T00:00:00Z (its offset applied,
// the fraction dropped); nothing for any other text. Pure and thread-safe.
std::optional<std::int64_t> timestampSeconds(std::string_view text);
