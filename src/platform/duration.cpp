#include "platform/duration.h"

#include <fmt/format.h>

std::chrono::milliseconds roundToMilliseconds(std::chrono::nanoseconds elapsed) {
  return std::chrono::milliseconds((elapsed.count() + 500'000) / 1'000'000);
}

std::string formatDuration(std::chrono::milliseconds elapsed) {
  long long ms = elapsed.count();
  if (ms == 0) return "0s";
  std::string out;
  if (ms < 0) {
    out += '-';
    ms = -ms;
  }
  if (ms < 1000) return out + fmt::format("{}ms", ms);
  long long hours = ms / 3'600'000;
  long long minutes = ms / 60'000 % 60;
  long long seconds = ms / 1000 % 60;
  long long millis = ms % 1000;
  if (hours > 0) out += fmt::format("{}h", hours);
  if (hours > 0 || minutes > 0) out += fmt::format("{}m", minutes);
  out += std::to_string(seconds);
  if (millis > 0) {
    std::string fraction = fmt::format("{:03}", millis);
    while (fraction.back() == '0') fraction.pop_back();
    out += '.' + fraction;
  }
  return out + 's';
}
