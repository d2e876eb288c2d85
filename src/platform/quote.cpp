/*
 * Renders text for display with anything unprintable escaped. appendEscaped decodes UTF-8 one
 * character at a time. An invalid byte becomes \x and its value, and a character whose ICU general
 * category is printable is copied as raw bytes; anything else goes to appendEscape. quote wraps
 * the result in double quotes and also escapes '"' and '\', which escapeNonPrintable leaves as
 * they are.
 */
#include "platform/quote.h"

#include <unicode/uchar.h>

#include <fmt/format.h>

#include "platform/utf8.h"

namespace {

// Letters, marks, numbers, punctuation and symbols of any script, and the ASCII blank.
bool printable(UChar32 c) {
  // The ASCII blank is the one space separator let through; other separators, such as no-break
  // space, are escaped.
  if (c == ' ') return true;
  switch (u_charType(c)) {
    case U_UPPERCASE_LETTER: case U_LOWERCASE_LETTER: case U_TITLECASE_LETTER: case U_MODIFIER_LETTER:
    case U_OTHER_LETTER: case U_NON_SPACING_MARK: case U_ENCLOSING_MARK: case U_COMBINING_SPACING_MARK:
    case U_DECIMAL_DIGIT_NUMBER: case U_LETTER_NUMBER: case U_OTHER_NUMBER:
    case U_DASH_PUNCTUATION: case U_START_PUNCTUATION: case U_END_PUNCTUATION:
    case U_CONNECTOR_PUNCTUATION: case U_OTHER_PUNCTUATION: case U_INITIAL_PUNCTUATION:
    case U_FINAL_PUNCTUATION: case U_MATH_SYMBOL: case U_CURRENCY_SYMBOL: case U_MODIFIER_SYMBOL:
    case U_OTHER_SYMBOL:
      return true;
    default:
      return false;
  }
}

void appendEscape(std::string& out, UChar32 c) {
  switch (c) {
    case '\a': out += "\\a"; return;
    case '\b': out += "\\b"; return;
    case '\f': out += "\\f"; return;
    case '\n': out += "\\n"; return;
    case '\r': out += "\\r"; return;
    case '\t': out += "\\t"; return;
    case '\v': out += "\\v"; return;
  }
  if (c < 0x20 || c == 0x7F) out += fmt::format("\\x{:02x}", c);
  else if (c < 0x10000) out += fmt::format("\\u{:04x}", c);
  else out += fmt::format("\\U{:08x}", c);
}

// Appends `text` with the escapes of quote(); '"' and '\' are escaped when `quoted`.
void appendEscaped(std::string& out, std::string_view text, bool quoted) {
  for (std::size_t i = 0; i < text.size();) {
    const Utf8Char character = decodeUtf8(text, i);
    const auto c = static_cast<UChar32>(character.code);
    // Only the byte at i is shown; i then moves on by whatever length decodeUtf8 gave for the
    // invalid sequence.
    if (!character.valid) {
      out += fmt::format("\\x{:02x}", static_cast<unsigned char>(text[i]));
    } else if (quoted && (c == '"' || c == '\\')) {
      out += '\\';
      out += static_cast<char>(c);
    } else if (printable(c)) {
      out.append(text.data() + i, character.length);
    } else {
      appendEscape(out, c);
    }
    i += character.length;
  }
}

}  // namespace

std::string quote(std::string_view text) {
  std::string out = "\"";
  appendEscaped(out, text, true);
  return out + "\"";
}

std::string escapeNonPrintable(std::string_view text) {
  std::string out;
  appendEscaped(out, text, false);
  return out;
}
