// The text clean-up of the reports. stripHTML takes any bytes to one line of valid UTF-8 with
// single blanks, none at either end; shortDate returns its input unchanged or the first ten
// characters of a long enough one, a date "YYYY-MM-DD".

#include <cctype>

#include "fuzz_input.h"
#include "reports/short_date.h"
#include "reports/strip_html.h"

namespace {

void checkStripped(std::string_view html) {
  std::string text = stripHTML(html);
  fuzzCheck(validUTF8(text), "stripHTML gives valid UTF-8", text);
  fuzzCheck(text.find_first_of("\r\n\t\v\f") == std::string::npos, "stripHTML gives one line", text);
  fuzzCheck(text.find("  ") == std::string::npos, "stripHTML leaves single blanks", text);
  fuzzCheck(text.empty() || (text.front() != ' ' && text.back() != ' '), "stripHTML trims", text);
}

bool isDate(std::string_view s) {
  if (s.size() != 10 || s[4] != '-' || s[7] != '-') return false;
  for (std::size_t i : {0, 1, 2, 3, 5, 6, 8, 9}) {
    if (!std::isdigit(static_cast<unsigned char>(s[i]))) return false;
  }
  return true;
}

void checkShortDate(std::string_view text) {
  std::string date = shortDate(text);
  if (date == text) return;
  fuzzCheck(text.size() > 10 && date == text.substr(0, 10) && isDate(date), "shortDate gives the date part",
            date);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  checkStripped(text);
  checkShortDate(text);
  return 0;
}
