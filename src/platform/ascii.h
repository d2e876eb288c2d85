#pragma once
// ASCII character classes and case, for the words of protocols: header names, schemes, hosts,
// media types and JSON keys that are ASCII. People's text goes through unicode.h instead.

#include <string>
#include <string_view>

inline bool isAsciiDigit(char c) { return c >= '0' && c <= '9'; }
inline bool isAsciiAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
inline bool isAsciiAlnum(char c) { return isAsciiDigit(c) || isAsciiAlpha(c); }

// A-Z to a-z; every other byte as it is.
inline char asciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// The text with A-Z lowered to a-z and every other byte kept.
std::string toLowerAscii(std::string_view text);

// Equal when ASCII letters are compared without regard to case; other bytes must be the same.
bool equalsIgnoringCase(std::string_view a, std::string_view b);
