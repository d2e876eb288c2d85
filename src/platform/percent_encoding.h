#pragma once
// Percent-encoding (RFC 3986 section 2.1): "%" and two hex digits stand for a byte.

#include <optional>
#include <string>
#include <string_view>

// RFC 3986's unreserved characters: ASCII letters and digits, "-", ".", "_" and "~".
bool isUnreserved(unsigned char c);

// Each byte for which `plain` is true as it is, every other as %XX with upper-case hex digits.
std::string percentEncode(std::string_view text, bool (*plain)(unsigned char c));

// Decodes every "%" followed by two hex digits (of either case); any other "%" stays as it is, and
// so does "+". For paths, which clients send with stray "%" signs.
std::string percentDecodePath(std::string_view text);

// Decodes a component of a query or form: "+" is a blank, "%" and two hex digits a byte. Nothing
// when a "%" is not followed by two hex digits.
std::optional<std::string> percentDecodeForm(std::string_view text);
