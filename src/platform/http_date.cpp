/*
 * Parses an HTTP date by trying each of its three formats with strptime and reading the fields as
 * UTC with timegm.
 */
#include "platform/http_date.h"

#include <ctime>
#include <string>

namespace {

std::optional<std::int64_t> parseWith(const std::string& text, const char* format) {
  std::tm fields{};
  const char* end = ::strptime(text.c_str(), format, &fields);
  // The whole text must be consumed, so trailing characters reject this format and the next one is
  // tried.
  if (end == nullptr || *end != '\0') return std::nullopt;
  // Two-digit years of the obsolete form: 70-99 are 1970-1999, the rest 2000-2069 (strptime's rule).
  return static_cast<std::int64_t>(::timegm(&fields));
}

}  // namespace

std::optional<std::int64_t> parseHttpDate(std::string_view text) {
  // The copy gives strptime the NUL-terminated string it needs.
  std::string copy(text);
  for (const char* format : {"%a, %d %b %Y %H:%M:%S GMT", "%A, %d-%b-%y %H:%M:%S GMT", "%a %b %e %H:%M:%S %Y"}) {
    if (auto seconds = parseWith(copy, format)) return seconds;
  }
  return std::nullopt;
}
