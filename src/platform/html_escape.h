#pragma once
// Text put into an HTML page.

#include <string>
#include <string_view>

// Escapes &, ', <, > and " for an HTML page, in text and in quoted attribute values alike.
std::string escapeHTML(std::string_view text);
