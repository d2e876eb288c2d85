/*
 * Converts nanosecond elapsed times to milliseconds, writes them in the log notation, and reads
 * durations from settings.
 */
#include "platform/duration.h"

#include <fmt/format.h>

#include <charconv>

std::chrono::milliseconds roundToMilliseconds(std::chrono::nanoseconds elapsed) {
  // Half a millisecond is added before the integer division: 500'000ns gives 1ms, 1'499'999ns
  // gives 1'999'999 / 1'000'000 = 1ms, and 1'500'000ns gives 2ms.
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
  // 123'004ms gives 0 hours, 2 minutes, 3 seconds and 4 millis, written "2m3.004s". Minutes are
  // written whenever hours are, which is why the result reads "1h0m0s".
  long long hours = ms / 3'600'000;
  long long minutes = ms / 60'000 % 60;
  long long seconds = ms / 1000 % 60;
  long long millis = ms % 1000;
  if (hours > 0) out += fmt::format("{}h", hours);
  if (hours > 0 || minutes > 0) out += fmt::format("{}m", minutes);
  out += std::to_string(seconds);
  if (millis > 0) {
    // Trailing zeros are dropped from the three-digit fraction: 500 becomes "5", giving "1.5s",
    // while 4 stays "004".
    std::string fraction = fmt::format("{:03}", millis);
    while (fraction.back() == '0') fraction.pop_back();
    out += '.' + fraction;
  }
  return out + 's';
}

std::optional<std::chrono::milliseconds> parseDuration(std::string_view text) {
  struct Unit {
    std::string_view suffix;
    long long milliseconds;
  };
  // "ms" must be tried before "s": "500ms" also ends in "s", and digits "500m" would fail
  // from_chars and reject the text.
  for (Unit unit : {Unit{"ms", 1}, Unit{"s", 1000}, Unit{"m", 60'000}}) {
    if (text.size() <= unit.suffix.size() || !text.ends_with(unit.suffix)) continue;
    std::string_view digits = text.substr(0, text.size() - unit.suffix.size());
    long long count = 0;
    auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), count);
    if (ec != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
    // The bound divides instead of multiplying, so count * unit cannot overflow. "m" allows at
    // most 1440 and "s" at most 86400.
    if (count <= 0 || count > 86'400'000 / unit.milliseconds) return std::nullopt;
    return std::chrono::milliseconds(count * unit.milliseconds);
  }
  return std::nullopt;
}
