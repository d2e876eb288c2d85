#pragma once
// Elapsed times as the request log writes them: rounded to the millisecond, then "0s", "12ms",
// "1.5s", "2m3.004s" or "1h0m0s".

#include <chrono>
#include <string>

// Rounds to the nearest whole millisecond; an exact half rounds up.
std::chrono::milliseconds roundToMilliseconds(std::chrono::nanoseconds elapsed);

std::string formatDuration(std::chrono::milliseconds elapsed);
