#include "platform/json_decode.h"

#include <cmath>
#include <limits>

#include <fmt/format.h>

namespace json = boost::json;

namespace json_detail {

namespace {

std::string_view kindName(const json::value& v) {
  switch (v.kind()) {
    case json::kind::null: return "null";
    case json::kind::bool_: return "boolean";
    case json::kind::int64:
    case json::kind::uint64:
    case json::kind::double_: return "number";
    case json::kind::string: return "string";
    case json::kind::array: return "array";
    case json::kind::object: return "object";
  }
  return "value";
}

// Numbers beyond the double range parse as infinities; no field or untyped value takes them.
bool finiteNumbers(const json::value& v) {
  switch (v.kind()) {
    case json::kind::double_: return std::isfinite(v.get_double());
    case json::kind::array:
      for (const auto& e : v.get_array()) {
        if (!finiteNumbers(e)) return false;
      }
      return true;
    case json::kind::object:
      for (const auto& m : v.get_object()) {
        if (!finiteNumbers(m.value())) return false;
      }
      return true;
    default: return true;
  }
}

}  // namespace

void DecodeState::fail(std::string_view expected, const json::value& got, std::string_view key) {
  if (firstError) return;
  if (key.empty()) {
    firstError = makeError(fmt::format("JSON: cannot decode {} where {} is expected", kindName(got), expected));
  } else {
    firstError = makeError(
        fmt::format("JSON: cannot decode {} into field \"{}\": {} expected", kindName(got), key, expected));
  }
}

void decodeValue(const json::value& v, std::string& out, DecodeState& s, std::string_view key) {
  if (v.is_null()) return;
  if (!v.is_string()) return s.fail("a string", v, key);
  out.assign(v.get_string().data(), v.get_string().size());
}

void decodeValue(const json::value& v, std::int64_t& out, DecodeState& s, std::string_view key) {
  if (v.is_null()) return;
  if (v.is_int64()) {
    out = v.get_int64();
  } else if (v.is_uint64() && v.get_uint64() <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
    out = static_cast<std::int64_t>(v.get_uint64());
  } else {
    s.fail("an integer that fits in 64 bits", v, key);
  }
}

void decodeValue(const json::value& v, bool& out, DecodeState& s, std::string_view key) {
  if (v.is_null()) return;
  if (!v.is_bool()) return s.fail("a boolean", v, key);
  out = v.get_bool();
}

void decodeValue(const json::value& v, json::value& out, DecodeState& s, std::string_view key) {
  if (!finiteNumbers(v)) return s.fail("a number within range", v, key);
  out = v;
}

void decodeValue(const json::value& v, json::object& out, DecodeState& s, std::string_view key) {
  if (v.is_null()) return;
  if (!v.is_object()) return s.fail("an object", v, key);
  if (!finiteNumbers(v)) return s.fail("a number within range", v, key);
  out = v.get_object();
}

void decodeValue(const json::value& v, std::optional<json::value>& out, DecodeState&, std::string_view) {
  out = v;
}

}  // namespace json_detail
