#pragma once
// The request target as clients really send it. Browsers' and Node's fetch leave characters such
// as | ^ { } [ ] ` and raw UTF-8 unescaped, and a lone "%" is common in queries; such targets are
// still served. Only a target that is neither origin-form ("/path?query") nor absolute-form
// ("scheme://authority/path?query") is refused, besides "*" (as in OPTIONS *), which names no path.

#include <optional>
#include <string>
#include <string_view>

struct RequestTarget {
  std::string path;      // valid %XX escapes decoded, every other byte as sent; "/" when empty
  std::string rawQuery;  // after the first "?", as sent
};

// Splits path and query at the first "?"; nullopt when the target has neither form.
std::optional<RequestTarget> parseRequestTarget(std::string_view target);
