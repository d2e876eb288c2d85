/*
 * Writes values as compact JSON text. appendJsonString and appendJsonNumber produce string
 * literals and the shortest text of a double. JsonWriter is driven by calls in document order and
 * places commas itself: each value, key or opening calls separate, which reads a stack of
 * first-member flags, one per open container, plus a flag set by key so the value that follows
 * gets no comma. Callers must pair each begin with its end and follow each key with one value.
 * untyped walks a boost::json value through the same calls, sorting object keys on the way.
 */
#include "platform/json_write.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "platform/hex.h"
#include "platform/utf8.h"

namespace json = boost::json;

namespace {

void appendUnicodeEscape(std::string& out, unsigned code) {
  out += "\\u";
  appendHexByte(out, static_cast<unsigned char>(code >> 8), kLowerHexDigits);
  appendHexByte(out, static_cast<unsigned char>(code & 0xFF), kLowerHexDigits);
}

// Every byte from 0x80 up stops the plain run so appendEscaped can decode it as UTF-8; a valid
// character other than U+2028 and U+2029 is still copied unchanged.
bool needsEscape(unsigned char c) {
  return c < 0x20 || c == '"' || c == '\\' || c == '<' || c == '>' || c == '&' || c >= 0x80;
}

void appendEscaped(std::string& out, std::string_view s, std::size_t& i) {
  unsigned char c = static_cast<unsigned char>(s[i]);
  if (c < 0x80) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      default: appendUnicodeEscape(out, c);  // other controls and < > &
    }
    ++i;
    return;
  }
  Utf8Char character = decodeUtf8(s, i);
  if (!character.valid) {
    out += "\\ufffd";
  } else if (character.code == 0x2028 || character.code == 0x2029) {
    appendUnicodeEscape(out, character.code);  // they end lines in some JavaScript parsers
  } else {
    out.append(s.data() + i, character.length);
  }
  i += character.length;
}

}  // namespace

// Copies each run of bytes that need no escape with a single append, then escapes the one
// character that ended the run.
void appendJsonString(std::string& out, std::string_view s) {
  out += '"';
  std::size_t i = 0;
  while (i < s.size()) {
    std::size_t plain = i;
    while (plain < s.size() && !needsEscape(static_cast<unsigned char>(s[plain]))) ++plain;
    out.append(s.data() + i, plain - i);
    i = plain;
    if (i < s.size()) appendEscaped(out, s, i);
  }
  out += '"';
}

void appendJsonNumber(std::string& out, double d) {
  if (!std::isfinite(d)) {  // never produced by the decoder; keep the output valid JSON anyway
    out += "null";
    return;
  }
  // A whole number below 2^53 is exact, so its digits are its shortest form: ids and counts
  // need no general conversion. Negative zero keeps its sign below.
  if (std::fabs(d) < 9007199254740992.0 && d == std::trunc(d) && !(d == 0 && std::signbit(d))) {
    // Below 2^53 the integer has at most 16 digits plus a sign, so 24 bytes suffice and the cast
    // cannot overflow.
    char whole[24];
    auto [end, ec] = std::to_chars(whole, whole + sizeof whole, static_cast<std::int64_t>(d));
    out.append(whole, end);
    return;
  }
  char buf[64];
  // Shortest round-trip scientific text: 123456789.125 gives "1.23456789125e+08", which yields
  // digits "123456789125" and exponent 8.
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::scientific);
  std::string_view sci(buf, static_cast<std::size_t>(end - buf));
  // sci looks like "-1.2345e+19": split into sign, digits and exponent.
  bool negative = sci.front() == '-';
  if (negative) sci.remove_prefix(1);
  std::size_t e = sci.find('e');
  std::string digits;
  for (char c : sci.substr(0, e)) {
    if (c != '.') digits += c;
  }
  int exponent = std::stoi(std::string(sci.substr(e + 1)));
  double magnitude = std::fabs(d);
  if (negative) out += '-';
  // Outside 1e-6 up to below 1e21, one digit goes before the point: 1.5e300 has digits "15" and
  // exponent 300, giving "1.5e+300". Zero (only negative zero gets here) takes the plain path
  // below.
  if (magnitude != 0 && (magnitude < 1e-6 || magnitude >= 1e21)) {
    out += digits[0];
    if (digits.size() > 1) {
      out += '.';
      out.append(digits, 1, std::string::npos);
    }
    out += exponent < 0 ? "e-" : "e+";
    out += std::to_string(std::abs(exponent));
    return;
  }
  // 0.000001: exponent -6, pointAt -5, giving "0." then five zeros then "1". 1e20: pointAt 21 is
  // past the single digit, giving "1" and twenty zeros. 123456789.125: pointAt 9 splits the digits
  // into "123456789.125". Negative zero: digits "0", pointAt 1, giving "-0".
  int pointAt = exponent + 1;  // digits before the decimal point
  if (pointAt <= 0) {
    out += "0.";
    out.append(static_cast<std::size_t>(-pointAt), '0');
    out += digits;
  } else if (static_cast<std::size_t>(pointAt) >= digits.size()) {
    out += digits;
    out.append(static_cast<std::size_t>(pointAt) - digits.size(), '0');
  } else {
    out.append(digits, 0, static_cast<std::size_t>(pointAt));
    out += '.';
    out.append(digits, static_cast<std::size_t>(pointAt), std::string::npos);
  }
}

// Writes no comma right after a key, and none at top level where the stack is empty. Otherwise the
// first member of the innermost container only clears its flag, and each later member is preceded
// by ",".
void JsonWriter::separate() {
  if (afterKey_) {
    afterKey_ = false;
    return;
  }
  if (first_.empty()) return;
  if (first_.back()) first_.back() = false;
  else out_ += ',';
}

void JsonWriter::null() { separate(); out_ += "null"; }
void JsonWriter::boolean(bool b) { separate(); out_ += b ? "true" : "false"; }
void JsonWriter::integer(std::int64_t i) { separate(); out_ += std::to_string(i); }
void JsonWriter::number(double d) { separate(); appendJsonNumber(out_, d); }
void JsonWriter::string(std::string_view s) { separate(); appendJsonString(out_, s); }
void JsonWriter::raw(std::string_view text) { separate(); out_ += text; }

// Pushing true gives the first member no comma. The end calls skip separate because a closing
// bracket never takes one, and each pops the innermost flag, so it must match its begin.
void JsonWriter::beginObject() { separate(); out_ += '{'; first_.push_back(true); }
void JsonWriter::endObject() { out_ += '}'; first_.pop_back(); }
void JsonWriter::beginArray() { separate(); out_ += '['; first_.push_back(true); }
void JsonWriter::endArray() { out_ += ']'; first_.pop_back(); }

// afterKey_ makes the next value's separate skip the comma; the key is escaped like any string.
void JsonWriter::key(std::string_view k) {
  separate();
  appendJsonString(out_, k);
  out_ += ':';
  afterKey_ = true;
}

// Integers go through number(), so they are written as doubles and may lose precision beyond 2^53.
void JsonWriter::untyped(const json::value& v) {
  switch (v.kind()) {
    case json::kind::null: return null();
    case json::kind::bool_: return boolean(v.get_bool());
    case json::kind::int64: return number(static_cast<double>(v.get_int64()));
    case json::kind::uint64: return number(static_cast<double>(v.get_uint64()));
    case json::kind::double_: return number(v.get_double());
    case json::kind::string: return string(std::string_view(v.get_string().data(), v.get_string().size()));
    case json::kind::array:
      beginArray();
      for (const auto& element : v.get_array()) untyped(element);
      return endArray();
    case json::kind::object: {
      // Sorting pointers leaves v untouched; keys compare with string_view ordering, so "B" sorts
      // before "a".
      std::vector<const json::key_value_pair*> members;
      for (const auto& member : v.get_object()) members.push_back(&member);
      std::sort(members.begin(), members.end(),
                [](auto* a, auto* b) { return a->key() < b->key(); });
      beginObject();
      for (const auto* member : members) {
        key(std::string_view(member->key().data(), member->key().size()));
        untyped(member->value());
      }
      return endObject();
    }
  }
}
