#pragma once
// URL query strings and form bodies (application/x-www-form-urlencoded).

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The first value of `key` in a raw query, decoded ("+" is a blank, %XX an escape); "" when absent.
// Pairs that do not decode are skipped.
std::string firstQueryValue(std::string_view rawQuery, std::string_view key);

// Escapes a text as a query component: unreserved characters stay, a blank becomes "+", every
// other byte %XX with upper-case hex digits.
std::string escapeQueryComponent(std::string_view text);

// Form-encodes pairs with the keys in ascending byte order: "a=1&b=2".
std::string encodeForm(std::vector<std::pair<std::string, std::string>> pairs);
