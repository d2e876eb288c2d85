#include "platform/unicode.h"

#include <unicode/uchar.h>

#include "platform/ascii.h"
#include "platform/utf8.h"

namespace {

bool isWhiteSpace(const Utf8Char& c) { return c.valid && u_isUWhiteSpace(static_cast<UChar32>(c.code)); }

// The White_Space characters below U+0080: tab, line feed, vertical tab, form feed, carriage
// return and the blank. ASCII text, the usual case, is trimmed without asking ICU.
bool isAsciiWhiteSpace(unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// The White_Space character starting at `at`: its length in bytes, or 0 when there is none.
std::size_t whiteSpaceAt(std::string_view text, std::size_t at) {
  auto byte = static_cast<unsigned char>(text[at]);
  if (byte < 0x80) return isAsciiWhiteSpace(byte) ? 1 : 0;
  Utf8Char c = decodeUtf8(text, at);
  return isWhiteSpace(c) ? c.length : 0;
}

UChar32 simpleFold(char32_t c) { return u_foldCase(static_cast<UChar32>(c), U_FOLD_CASE_DEFAULT); }

}  // namespace

std::string_view trimSpace(std::string_view text) {
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t length = whiteSpaceAt(text, start);
    if (length == 0) break;
    start += length;
  }
  // From the end while the text ends in ASCII; a character of more bytes sends the search
  // forward from `start`, as only a forward walk finds where such characters begin.
  std::size_t end = text.size();
  while (end > start && static_cast<unsigned char>(text[end - 1]) < 0x80) {
    if (!isAsciiWhiteSpace(static_cast<unsigned char>(text[end - 1]))) return text.substr(start, end - start);
    --end;
  }
  if (end == start) return text.substr(start, 0);
  std::size_t last = start;
  for (std::size_t i = start; i < end;) {
    std::size_t length = whiteSpaceAt(text, i);
    if (length > 0) {
      i += length;
      continue;
    }
    i += static_cast<unsigned char>(text[i]) < 0x80 ? 1 : decodeUtf8(text, i).length;
    last = i;
  }
  return text.substr(start, last - start);
}

std::string toLowerSimple(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    if (static_cast<unsigned char>(text[i]) < 0x80) {
      out += asciiLower(text[i++]);
      continue;
    }
    Utf8Char c = decodeUtf8(text, i);
    appendUtf8(out, c.valid ? static_cast<char32_t>(u_tolower(static_cast<UChar32>(c.code))) : c.code);
    i += c.length;
  }
  return out;
}

bool isAscii(std::string_view text) {
  for (unsigned char c : text) {
    if (c >= 0x80) return false;
  }
  return true;
}

bool equalFold(std::string_view a, std::string_view b) {
  if (isAscii(a) && isAscii(b)) return equalsIgnoringCase(a, b);
  std::size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    Utf8Char ca = decodeUtf8(a, i);
    Utf8Char cb = decodeUtf8(b, j);
    if (ca.code != cb.code && simpleFold(ca.code) != simpleFold(cb.code)) return false;
    i += ca.length;
    j += cb.length;
  }
  return i == a.size() && j == b.size();
}

std::string_view utf8Prefix(std::string_view text, std::size_t limit) {
  if (text.size() <= limit) return text;
  // Back up over the continuation bytes that `limit` falls among, to the character's first byte.
  std::size_t cut = limit;
  while (cut > 0 && limit - cut < 3 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
  Utf8Char c = decodeUtf8(text, cut);
  return text.substr(0, c.valid && cut + c.length > limit ? cut : limit);
}
