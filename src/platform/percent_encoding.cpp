/*
 * Percent-encodes bytes by a caller's predicate and decodes path and form text through one
 * routine. decode turns each "%" followed by two hex digits into a byte. The form flag adds "+" as
 * a blank and makes any other "%" a failure, which is why the path variant can dereference its
 * result without checking.
 */
#include "platform/percent_encoding.h"

#include "platform/ascii.h"
#include "platform/hex.h"

bool isUnreserved(unsigned char c) {
  return isAsciiAlnum(static_cast<char>(c)) || c == '-' || c == '.' || c == '_' || c == '~';
}

std::string percentEncode(std::string_view text, bool (*plain)(unsigned char c)) {
  std::string out;
  out.reserve(text.size());
  for (unsigned char c : text) {
    if (plain(c)) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      appendHexByte(out, c, kUpperHexDigits);
    }
  }
  return out;
}

namespace {

// Both decoders: `form` makes "+" a blank and a stray "%" a failure.
std::optional<std::string> decode(std::string_view text, bool form) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '+' && form) {
      out += ' ';
      continue;
    }
    // i + 2 < size ensures both digits exist: a final "%4" stays literal for a path and fails for
    // a form.
    int high = c == '%' && i + 2 < text.size() ? hexDigitValue(text[i + 1]) : -1;
    int low = high >= 0 ? hexDigitValue(text[i + 2]) : -1;
    if (low >= 0) {
      out += static_cast<char>(high * 16 + low);
      i += 2;
    } else if (c == '%' && form) {
      return std::nullopt;
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace

std::string percentDecodePath(std::string_view text) { return *decode(text, false); }

std::optional<std::string> percentDecodeForm(std::string_view text) { return decode(text, true); }
