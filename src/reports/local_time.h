#pragma once
// Dates in the machine's local time zone (the TZ variable selects it), read from a Clock.

#include <cstdint>
#include <string>

#include "platform/clock.h"

// Today's local calendar date as YYYY-MM-DD.
std::string localDate(const Clock& clock);

// The local time `days` calendar days ago (same clock time), in seconds since the epoch.
std::int64_t unixDaysAgo(const Clock& clock, std::int64_t days);

// The local time `days` calendar days ago (same clock time), in UTC as YYYY-MM-DDTHH:MM:SSZ.
std::string utcDaysAgo(const Clock& clock, std::int64_t days);
