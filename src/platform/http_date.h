#pragma once
// Dates as HTTP headers write them (Retry-After, Date).

#include <cstdint>
#include <optional>
#include <string_view>

// Whole Unix seconds of an HTTP date in any of its three forms: "Sun, 06 Nov 1994 08:49:37 GMT",
// "Sunday, 06-Nov-94 08:49:37 GMT" and "Sun Nov  6 08:49:37 1994". Nothing for any other text.
std::optional<std::int64_t> parseHttpDate(std::string_view text);
