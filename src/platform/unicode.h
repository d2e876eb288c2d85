#pragma once
// Unicode helpers over UTF-8 text, on ICU's character properties. Invalid bytes pass through
// unchanged and are never treated as white space or case-mapped.

#include <string>
#include <string_view>

// Removes leading and trailing characters with the White_Space property.
std::string_view trimSpace(std::string_view text);

// Each character replaced by its simple lower-case mapping.
std::string toLowerSimple(std::string_view text);

// Equal under simple case folding, character by character.
bool equalFold(std::string_view a, std::string_view b);

bool isAscii(std::string_view text);
// Equal when ASCII letters are compared without regard to case.
bool asciiEqualFold(std::string_view a, std::string_view b);
