#pragma once
// shortDate: an RFC 3339 date-time from Basecamp to its calendar date.

#include <string>
#include <string_view>

// "YYYY-MM-DDThh:mm:ss[.fraction](Z|+hh:mm|-hh:mm)", checked strictly (see short_date.cpp),
// yields its first ten characters, "YYYY-MM-DD": the date in the timestamp's own offset, never
// converted to UTC or local time. Any other text is returned unchanged. Pure and thread-safe.
std::string shortDate(std::string_view text);
