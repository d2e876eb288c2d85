/*
 * Checks that a stateless request's headers repeat its body. Each header value is trimmed of
 * spaces and tabs. A missing or blank header fails with a different text from one that differs.
 * Mcp-Name may carry its name as base64 between "=?base64?" and "?=", and a strict decoder turns
 * it back into the name before the comparison.
 */
#include "mcp/stateless_headers.h"

#include <array>
#include <cstdint>

#include "mcp/protocol_version.h"

namespace {

constexpr std::string_view kBase64Open = "=?base64?";
constexpr std::string_view kBase64Close = "?=";

// The value of a base64 digit, or -1.
int base64Digit(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

// Strict base64: whole groups of four, "=" only as the padding of the last, no bits left over.
std::optional<std::string> decodeBase64(std::string_view text) {
  // Any length that is not a multiple of four fails here, so a value stripped of its padding is
  // refused.
  if (text.size() % 4 != 0) return std::nullopt;
  std::size_t padding = 0;
  while (padding < 2 && padding < text.size() && text[text.size() - 1 - padding] == '=') ++padding;
  std::string out;
  std::uint32_t bits = 0;
  int held = 0;
  // Only the last two characters may be padding. Any '=' before them reaches base64Digit and
  // fails, as in "YQ==YQ==".
  for (std::size_t i = 0; i + padding < text.size(); ++i) {
    int digit = base64Digit(text[i]);
    if (digit < 0) return std::nullopt;
    bits = (bits << 6) | static_cast<std::uint32_t>(digit);
    held += 6;
    if (held >= 8) {
      held -= 8;
      out += static_cast<char>((bits >> held) & 0xFF);
    }
  }
  // After the last digit fewer than eight bits are held, and they must all be zero. Two digits
  // give 12 bits: one byte goes out and four bits are left, so a second digit with any of its low
  // four bits set fails.
  if ((bits & ((1U << held) - 1)) != 0) return std::nullopt;
  return out;
}

Status compareHeader(const Request& request, std::string_view name, std::string_view expected) {
  std::string_view given = trimBlanks(request.header(name));
  if (given.empty()) return makeError(std::string(name) + " header is missing");
  if (given != expected) return makeError(std::string(name) + " header does not match the body");
  return {};
}

}  // namespace

std::string_view trimBlanks(std::string_view text) {
  std::size_t start = text.find_first_not_of(" \t");
  if (start == std::string_view::npos) return {};
  return text.substr(start, text.find_last_not_of(" \t") - start + 1);
}

std::optional<std::string> decodeNameHeader(std::string_view value) {
  // The length test keeps the two markers from sharing a character. "=?base64?=" (10 characters)
  // starts with the opening marker and ends with the closing one, but is taken as a plain name.
  bool marked = value.size() >= kBase64Open.size() + kBase64Close.size() && value.starts_with(kBase64Open) &&
                value.ends_with(kBase64Close);
  if (!marked) return std::string(value);
  return decodeBase64(value.substr(kBase64Open.size(), value.size() - kBase64Open.size() - kBase64Close.size()));
}

Status checkStatelessHeaders(const Request& request, std::string_view version, std::string_view method,
                             const std::string* toolName) {
  // The headers are checked in this order: version, then method, then name. Only the first failure
  // is reported.
  if (Status checked = compareHeader(request, kProtocolVersionHeader, version); !checked) return checked;
  if (Status checked = compareHeader(request, "Mcp-Method", method); !checked) return checked;
  if (toolName == nullptr) return {};
  std::string_view given = trimBlanks(request.header("Mcp-Name"));
  if (given.empty()) return makeError("Mcp-Name header is missing");
  std::optional<std::string> name = decodeNameHeader(given);
  // A marked value that cannot be decoded fails as a mismatch, not as missing.
  if (!name || *name != *toolName) return makeError("Mcp-Name header does not match the body");
  return {};
}
