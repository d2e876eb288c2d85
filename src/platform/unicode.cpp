#include "platform/unicode.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

namespace {

// What an invalid byte counts as when characters are compared or case-mapped.
constexpr UChar32 kReplacement = 0xFFFD;

// Decodes the character at `i`; an invalid byte yields -1 and a length of one.
UChar32 decodeAt(std::string_view s, std::size_t i, std::size_t& length) {
  UChar32 c;
  int32_t at = static_cast<int32_t>(i);
  U8_NEXT(reinterpret_cast<const uint8_t*>(s.data()), at, static_cast<int32_t>(s.size()), c);
  if (c < 0) {
    length = 1;
    return -1;
  }
  length = static_cast<std::size_t>(at) - i;
  return c;
}

char asciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

void appendUtf8(std::string& out, UChar32 c) {
  uint8_t buf[4];
  int32_t length = 0;
  U8_APPEND_UNSAFE(buf, length, c);
  out.append(reinterpret_cast<const char*>(buf), static_cast<std::size_t>(length));
}

}  // namespace

std::string_view trimSpace(std::string_view text) {
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t length;
    UChar32 c = decodeAt(text, start, length);
    if (c < 0 || !u_isUWhiteSpace(c)) break;
    start += length;
  }
  std::size_t end = start;
  for (std::size_t i = start; i < text.size();) {
    std::size_t length;
    UChar32 c = decodeAt(text, i, length);
    i += length;
    if (c < 0 || !u_isUWhiteSpace(c)) end = i;
  }
  return text.substr(start, end - start);
}

std::string toLowerSimple(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    unsigned char byte = static_cast<unsigned char>(text[i]);
    if (byte < 0x80) {
      out += static_cast<char>(byte >= 'A' && byte <= 'Z' ? byte + 32 : byte);
      ++i;
      continue;
    }
    std::size_t length;
    UChar32 c = decodeAt(text, i, length);
    appendUtf8(out, c < 0 ? kReplacement : u_tolower(c));
    i += length;
  }
  return out;
}

bool isAscii(std::string_view text) {
  for (unsigned char c : text) {
    if (c >= 0x80) return false;
  }
  return true;
}

bool asciiEqualFold(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t k = 0; k < a.size(); ++k) {
    if (asciiLower(a[k]) != asciiLower(b[k])) return false;
  }
  return true;
}

bool equalFold(std::string_view a, std::string_view b) {
  if (isAscii(a) && isAscii(b)) return asciiEqualFold(a, b);
  std::size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    std::size_t la, lb;
    UChar32 ca = decodeAt(a, i, la);
    UChar32 cb = decodeAt(b, j, lb);
    if (ca < 0) ca = kReplacement;
    if (cb < 0) cb = kReplacement;
    if (ca != cb && u_foldCase(ca, U_FOLD_CASE_DEFAULT) != u_foldCase(cb, U_FOLD_CASE_DEFAULT)) {
      return false;
    }
    i += la;
    j += lb;
  }
  return i == a.size() && j == b.size();
}

std::string_view utf8Prefix(std::string_view text, std::size_t limit) {
  if (text.size() <= limit) return text;
  // Back up over the continuation bytes that `limit` falls among, to the character's first byte.
  std::size_t cut = limit;
  while (cut > 0 && limit - cut < 3 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
  std::size_t length;
  bool whole = decodeAt(text, cut, length) >= 0;
  return text.substr(0, whole && cut + length > limit ? cut : limit);
}
