#pragma once
// The one UTF-8 walk. Text from Basecamp and from clients may hold any bytes: each byte that does
// not begin a well-formed sequence (Unicode Table 3-7: no over-long forms, no surrogates, nothing
// beyond U+10FFFF) is read as one U+FFFD on its own, and the walk goes on at the next byte. ICU's
// U8_NEXT would swallow a whole invalid run as one U+FFFD instead, which is why this is our own.

#include <cstddef>
#include <string>
#include <string_view>

inline constexpr char32_t kReplacementCharacter = 0xFFFD;

struct Utf8Char {
  char32_t code = kReplacementCharacter;  // U+FFFD for an invalid byte
  std::size_t length = 1;                 // bytes taken: 1 to 4; 1 for an invalid byte
  bool valid = false;                     // false: the byte at `at` begins no well-formed sequence
};

// The character that begins at text[at]; `at` must be inside the text.
inline Utf8Char decodeUtf8(std::string_view text, std::size_t at) {
  auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[at + k]); };
  auto within = [](unsigned char b, unsigned char low, unsigned char high) { return b >= low && b <= high; };
  const unsigned char b0 = byte(0);
  const std::size_t left = text.size() - at;
  if (b0 < 0x80) return {b0, 1, true};
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    if (left < 2 || !within(byte(1), 0x80, 0xBF)) return {};
    return {(char32_t{b0} & 0x1F) << 6 | (byte(1) & 0x3F), 2, true};
  }
  if (b0 >= 0xE0 && b0 <= 0xEF) {
    const unsigned char low = b0 == 0xE0 ? 0xA0 : 0x80;   // no over-long forms
    const unsigned char high = b0 == 0xED ? 0x9F : 0xBF;  // no surrogates
    if (left < 3 || !within(byte(1), low, high) || !within(byte(2), 0x80, 0xBF)) return {};
    return {(char32_t{b0} & 0x0F) << 12 | (char32_t{byte(1)} & 0x3F) << 6 | (byte(2) & 0x3F), 3, true};
  }
  if (b0 >= 0xF0 && b0 <= 0xF4) {
    const unsigned char low = b0 == 0xF0 ? 0x90 : 0x80;   // no over-long forms
    const unsigned char high = b0 == 0xF4 ? 0x8F : 0xBF;  // nothing beyond U+10FFFF
    if (left < 4 || !within(byte(1), low, high) || !within(byte(2), 0x80, 0xBF) || !within(byte(3), 0x80, 0xBF)) {
      return {};
    }
    return {(char32_t{b0} & 0x07) << 18 | (char32_t{byte(1)} & 0x3F) << 12 | (char32_t{byte(2)} & 0x3F) << 6 |
                (byte(3) & 0x3F),
            4, true};
  }
  return {};
}

// Writes the UTF-8 of a Unicode scalar value to `out`, which has room for 4 bytes; returns the
// number of bytes written.
std::size_t encodeUtf8(char32_t code, char* out);

// Appends the UTF-8 of a Unicode scalar value.
void appendUtf8(std::string& out, char32_t code);
