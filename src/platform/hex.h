#pragma once
// Hexadecimal digits, read and written.

#include <string>
#include <string_view>

inline constexpr std::string_view kLowerHexDigits = "0123456789abcdef";
inline constexpr std::string_view kUpperHexDigits = "0123456789ABCDEF";

// The value of a hex digit of either case; -1 for any other character.
inline int hexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Appends a byte as two hex digits taken from `digits` (kLowerHexDigits or kUpperHexDigits).
inline void appendHexByte(std::string& out, unsigned char byte, std::string_view digits = kLowerHexDigits) {
  out += digits[byte >> 4];
  out += digits[byte & 0xF];
}
