#pragma once
// Elapsed times as the request log writes them: rounded to the millisecond, then "0s", "12ms",
// "1.5s", "2m3.004s" or "1h0m0s".

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

// Rounds to the nearest whole millisecond; an exact half rounds up.
std::chrono::milliseconds roundToMilliseconds(std::chrono::nanoseconds elapsed);

std::string formatDuration(std::chrono::milliseconds elapsed);

// A duration as settings write it: a whole positive number and a unit, "ms", "s" or "m" ("500ms",
// "55s", "2m"), at most a day. nullopt for anything else.
std::optional<std::chrono::milliseconds> parseDuration(std::string_view text);
