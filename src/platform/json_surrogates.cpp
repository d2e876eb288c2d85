#include "platform/json_surrogates.h"

#include "platform/hex.h"

namespace json_detail {

namespace {

constexpr std::size_t kEscapeSize = 6;  // \uXXXX
constexpr int kNotHex = -1;  // what hexDigitValue says of any other character
constexpr int kCut = -2;

// The code unit of the four hex digits at `at`, kNotHex, or kCut when the text ends first.
int codeUnit(std::string_view text, std::size_t at) {
  if (text.size() - at < 4) return kCut;
  int unit = 0;
  for (std::size_t i = at; i < at + 4; ++i) {
    int digit = hexDigitValue(text[i]);
    if (digit == kNotHex) return kNotHex;
    unit = unit * 16 + digit;
  }
  return unit;
}

enum class Follows { kYes, kNo, kCut };

// Whether a low surrogate escape (\uDC00-\uDFFF) begins at `at`, judged on the bytes there are.
Follows lowSurrogateAt(std::string_view text, std::size_t at) {
  std::size_t available = std::min(text.size() - at, kEscapeSize);
  for (std::size_t i = 0; i < available; ++i) {
    char c = text[at + i];
    bool fits = i == 0   ? c == '\\'
                : i == 1 ? c == 'u'
                : i == 2 ? c == 'd' || c == 'D'
                : i == 3 ? hexDigitValue(c) >= 0xC
                         : hexDigitValue(c) != kNotHex;
    if (!fits) return Follows::kNo;
  }
  return available == kEscapeSize ? Follows::kYes : Follows::kCut;
}

}  // namespace

EscapeScan scanEscapes(std::string_view text, std::size_t from, bool final) {
  const EscapeScan end{text.size(), EscapeScan::kEnd};
  std::size_t i = from;
  while (i < text.size()) {
    const void* hit = std::memchr(text.data() + i, '\\', text.size() - i);
    if (hit == nullptr) return end;
    std::size_t at = static_cast<std::size_t>(static_cast<const char*>(hit) - text.data());
    if (at + 1 == text.size()) return final ? end : EscapeScan{at, EscapeScan::kUndecided};
    i = at + 2;  // past this escape's first two bytes: a backslash there is escaped
    if (text[at + 1] != 'u') continue;
    int unit = codeUnit(text, at + 2);
    if (unit == kCut) return final ? end : EscapeScan{at, EscapeScan::kUndecided};
    if (unit < 0xD800 || unit > 0xDFFF) continue;
    if (unit >= 0xDC00) return {at, EscapeScan::kLone};
    switch (lowSurrogateAt(text, at + kEscapeSize)) {
      case Follows::kYes: i = at + 2 * kEscapeSize; continue;
      case Follows::kNo: return {at, EscapeScan::kLone};
      case Follows::kCut: return {at, final ? EscapeScan::kLone : EscapeScan::kUndecided};
    }
  }
  return end;
}

}  // namespace json_detail
