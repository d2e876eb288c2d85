#pragma once
// Decoding a parsed JSON document into records.
//
// A record declares its fields once, in a static template that serves decoding and encoding:
//
//   struct TokenState {
//     std::string AccessToken;
//     std::int64_t ExpiresAt = 0;
//     template <class Self, class Visitor>
//     static void describe(Self& self, Visitor& field) {
//       field("access_token", self.AccessToken);
//       field("expires_at", self.ExpiresAt);
//     }
//   };
//
// Rules: object keys match a field's key exactly, else without regard to letter case; unknown keys
// are ignored; an absent key or null leaves the field as it was; a value of the wrong JSON type is
// an error. A wrong type does not stop the decoding: the remaining fields are still filled and the
// first error is returned at the end. Integer fields take only integers that fit in 64 signed bits.
// Untyped fields (boost::json::value) keep the value; a raw field (std::optional<value>) also
// records that the key was present, null included.

#include <boost/json/value.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/json_parse.h"
#include "platform/result.h"
#include "platform/unicode.h"

// Options a record may pass as a field's third argument.
enum class FieldOption { kNone, kOmitEmpty };

namespace json_detail {

struct DecodeState {
  std::optional<Error> firstError;
  void fail(std::string_view expected, const boost::json::value& got, std::string_view key);
};

// Visits nothing; used only to recognise records.
struct NoVisitor {
  template <class T>
  void operator()(std::string_view, T&, FieldOption = FieldOption::kNone) {}
};

template <class T>
concept Record = std::is_class_v<T> && requires(T& record, NoVisitor& v) { T::describe(record, v); };

void decodeValue(const boost::json::value& v, std::string& out, DecodeState& s, std::string_view key);
void decodeValue(const boost::json::value& v, std::int64_t& out, DecodeState& s, std::string_view key);
void decodeValue(const boost::json::value& v, bool& out, DecodeState& s, std::string_view key);
void decodeValue(const boost::json::value& v, boost::json::value& out, DecodeState& s, std::string_view key);
void decodeValue(const boost::json::value& v, boost::json::object& out, DecodeState& s, std::string_view key);
void decodeValue(const boost::json::value& v, std::optional<boost::json::value>& out, DecodeState& s,
                 std::string_view key);
template <class T>
void decodeValue(const boost::json::value& v, std::vector<T>& out, DecodeState& s, std::string_view key);
template <Record T>
void decodeValue(const boost::json::value& v, T& out, DecodeState& s, std::string_view key);

// Finds the field that one object member belongs to and decodes the member into it. An exact key
// match wins over a case-insensitive one.
class MemberDecoder {
 public:
  MemberDecoder(std::string_view key, const boost::json::value& value, DecodeState& state, bool exact)
      : key_(key), value_(value), state_(state), exact_(exact), asciiKey_(!exact && isAscii(key)) {}

  // Field keys are ASCII, so an ASCII member key needs only the ASCII comparison.
  template <class T>
  void operator()(std::string_view fieldKey, T& field, FieldOption = FieldOption::kNone) {
    if (matched_) return;
    bool same = exact_ ? fieldKey == key_ : asciiKey_ ? asciiEqualFold(fieldKey, key_) : equalFold(fieldKey, key_);
    if (same) {
      matched_ = true;
      decodeValue(value_, field, state_, fieldKey);
    }
  }
  bool matched() const { return matched_; }

 private:
  std::string_view key_;
  const boost::json::value& value_;
  DecodeState& state_;
  bool exact_;
  bool asciiKey_;
  bool matched_ = false;
};

template <Record T>
void decodeValue(const boost::json::value& v, T& out, DecodeState& s, std::string_view key) {
  if (v.is_null()) return;
  if (!v.is_object()) return s.fail("an object", v, key);
  for (const auto& member : v.get_object()) {
    std::string_view memberKey(member.key().data(), member.key().size());
    MemberDecoder exact(memberKey, member.value(), s, true);
    T::describe(out, exact);
    if (exact.matched()) continue;
    MemberDecoder folded(memberKey, member.value(), s, false);
    T::describe(out, folded);
  }
}

template <class T>
void decodeValue(const boost::json::value& v, std::vector<T>& out, DecodeState& s, std::string_view key) {
  if (v.is_null()) return;
  if (!v.is_array()) return s.fail("an array", v, key);
  const auto& array = v.get_array();
  out.clear();
  out.reserve(array.size());
  for (const auto& element : array) {
    decodeValue(element, out.emplace_back(), s, key);
  }
}

}  // namespace json_detail

// Decodes a parsed document into `target`, by the rules above.
template <class T>
Status decodeJson(const boost::json::value& document, T& target) {
  json_detail::DecodeState state;
  json_detail::decodeValue(document, target, state, "");
  if (state.firstError) return *state.firstError;
  return {};
}

// Parses `text` (exactly one JSON value) and decodes it into `target`.
template <class T>
Status decodeJsonText(std::string_view text, T& target) {
  auto document = parseJson(text);
  if (!document) return document.error();
  return decodeJson(document.value(), target);
}
