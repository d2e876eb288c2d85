#include "reports/short_date.h"

#include <cstddef>
#include <cstdint>

// The grammar is RFC 3339's date-time, read strictly: upper-case 'T' and 'Z' only (a lower-case
// 't' or 'z', or a blank in place of 'T', is refused), a '.' before a fraction of one or more
// digits, a numeric offset with its colon, nothing after the offset. Ranges: month 01-12, a day
// that exists in that month of that (proleptic Gregorian) year, hours 00-23, minutes and seconds
// 00-59 (no leap second), offset hours 00-23 and offset minutes 00-59.

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The value of the `width` digits at text[at], or -1 when one of them is missing or not a digit.
int digitsAt(std::string_view text, std::size_t at, std::size_t width) {
  if (at + width > text.size()) return -1;
  int value = 0;
  for (std::size_t i = at; i < at + width; ++i) {
    if (!isDigit(text[i])) return -1;
    value = value * 10 + (text[i] - '0');
  }
  return value;
}

bool charAt(std::string_view text, std::size_t at, char c) {
  return at < text.size() && text[at] == c;
}

bool isLeapYear(int year) { return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0); }

int daysInMonth(int year, int month) {
  constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && isLeapYear(year) ? 29 : kDays[month - 1];
}

// "YYYY-MM-DD", as its first ten characters.
bool validDate(std::string_view text) {
  const int year = digitsAt(text, 0, 4);
  const int month = digitsAt(text, 5, 2);
  const int day = digitsAt(text, 8, 2);
  if (year < 0 || !charAt(text, 4, '-') || !charAt(text, 7, '-')) return false;
  if (month < 1 || month > 12) return false;
  return day >= 1 && day <= daysInMonth(year, month);
}

// "hh:mm:ss" at text[at]; `withSeconds` false for the "hh:mm" of an offset.
bool validTime(std::string_view text, std::size_t at, bool withSeconds) {
  const int hours = digitsAt(text, at, 2);
  const int minutes = digitsAt(text, at + 3, 2);
  if (hours < 0 || hours > 23 || !charAt(text, at + 2, ':')) return false;
  if (minutes < 0 || minutes > 59) return false;
  if (!withSeconds) return true;
  const int seconds = digitsAt(text, at + 6, 2);
  return charAt(text, at + 5, ':') && seconds >= 0 && seconds <= 59;
}

// The optional fraction, then 'Z' or "+hh:mm" / "-hh:mm" that ends the text, from text[at].
bool validFractionAndOffset(std::string_view text, std::size_t at) {
  if (charAt(text, at, '.')) {
    const std::size_t firstDigit = ++at;
    while (at < text.size() && isDigit(text[at])) ++at;
    if (at == firstDigit) return false;
  }
  if (charAt(text, at, 'Z')) return at + 1 == text.size();
  if (!charAt(text, at, '+') && !charAt(text, at, '-')) return false;
  return validTime(text, at + 1, false) && at + 6 == text.size();
}

bool isDateTime(std::string_view text) {
  constexpr std::size_t kTimeAt = 11;  // after "YYYY-MM-DDT"
  constexpr std::size_t kAfterSeconds = 19;
  return validDate(text) && charAt(text, 10, 'T') && validTime(text, kTimeAt, true) &&
         validFractionAndOffset(text, kAfterSeconds);
}

}  // namespace

std::string shortDate(std::string_view text) {
  if (!isDateTime(text)) return std::string(text);
  return std::string(text.substr(0, 10));
}

namespace {

// Days from 1970-01-01 to a proleptic Gregorian date (the civil-from-days inverse).
std::int64_t daysFromCivil(std::int64_t year, std::int64_t month, std::int64_t day) {
  year -= month <= 2 ? 1 : 0;
  const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
  const std::int64_t yearOfEra = year - era * 400;
  const std::int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const std::int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  return era * 146097 + dayOfEra - 719468;
}

}  // namespace

std::optional<std::int64_t> timestampSeconds(std::string_view text) {
  if (!isDateTime(text)) return std::nullopt;
  std::int64_t seconds = daysFromCivil(digitsAt(text, 0, 4), digitsAt(text, 5, 2), digitsAt(text, 8, 2)) * 86400 +
                         digitsAt(text, 11, 2) * 3600 + digitsAt(text, 14, 2) * 60 + digitsAt(text, 17, 2);
  std::size_t zone = text.find_first_of("Z+-", 19);
  if (text[zone] == 'Z') return seconds;
  const std::int64_t offset = digitsAt(text, zone + 1, 2) * 3600 + digitsAt(text, zone + 4, 2) * 60;
  return text[zone] == '+' ? seconds - offset : seconds + offset;
}
