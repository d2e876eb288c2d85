#pragma once
// Unicode helpers over UTF-8 text, on ICU's character properties. Invalid bytes are never white
// space; case mapping and comparison take each of them as U+FFFD, as the JSON writer does
// (utf8.h). ASCII-only words compare with ascii.h.

#include <string>
#include <string_view>

// Removes leading and trailing characters with the White_Space property.
std::string_view trimSpace(std::string_view text);

// Each character replaced by its simple lower-case mapping; each invalid byte by U+FFFD.
std::string toLowerSimple(std::string_view text);

// Equal under simple case folding, character by character.
bool equalFold(std::string_view a, std::string_view b);

bool isAscii(std::string_view text);

// The longest beginning of `text` of at most `limit` bytes that does not end inside a character.
std::string_view utf8Prefix(std::string_view text, std::size_t limit);
