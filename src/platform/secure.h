#pragma once
// Secrets: random state values and comparisons that take the same time wherever they differ.

#include <string>
#include <string_view>

#include "platform/result.h"

// n bytes from OpenSSL's random source as 2n lower-case hex digits.
Result<std::string> randomHex(std::size_t n);

// Equal byte for byte; the time taken does not depend on where the texts differ.
bool constantTimeEquals(std::string_view a, std::string_view b);
