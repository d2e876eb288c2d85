#pragma once
// The parser events of one JSON value, applied to a record member by member, in order: a later
// member overwrites an earlier one with the same field, and a wrong type in any of them is an
// error. Strings land in their fields as they are read and members that no field wants are passed
// over; untyped fields receive the subtree, built as parseJson builds documents. Used by the JSON
// codec's parsers and by decodeJson over a document tree.

#include <boost/container/small_vector.hpp>
#include <boost/json/basic_parser.hpp>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

#include "platform/json_builder.h"
#include "platform/json_record.h"
#include "platform/result.h"

namespace json_detail {

class RecordHandler {
 public:
  static constexpr std::size_t max_object_size = boost::json::object::max_size();
  static constexpr std::size_t max_array_size = boost::json::array::max_size();
  static constexpr std::size_t max_key_size = boost::json::string::max_size();
  static constexpr std::size_t max_string_size = boost::json::string::max_size();

  // A document goes into `top`; a wrong type is noted and the decoding goes on, filling the other
  // fields. A page (`page`) is an array, or null, whose elements are appended to the list `top`,
  // and the first wrong type ends the parse.
  RecordHandler(Slot top, bool page) : top_(top), page_(page) {}

  // The first wrong type met.
  std::optional<Error> failure;

  bool on_document_begin(boost::json::error_code&) { return true; }
  bool on_document_end(boost::json::error_code&) { return true; }
  bool on_object_begin(boost::json::error_code& ec);
  bool on_object_end(std::size_t n, boost::json::error_code& ec);
  bool on_array_begin(boost::json::error_code& ec);
  bool on_array_end(std::size_t n, boost::json::error_code& ec);
  bool on_key_part(boost::json::string_view s, std::size_t n, boost::json::error_code& ec);
  bool on_key(boost::json::string_view s, std::size_t n, boost::json::error_code& ec);
  bool on_string_part(boost::json::string_view s, std::size_t n, boost::json::error_code& ec);
  bool on_string(boost::json::string_view s, std::size_t n, boost::json::error_code& ec);
  bool on_number_part(boost::json::string_view s, boost::json::error_code& ec);
  bool on_int64(std::int64_t i, boost::json::string_view s, boost::json::error_code& ec) {
    return scalar(ec, Slot::kInteger, "number", s, [i](void* t) { *static_cast<std::int64_t*>(t) = i; },
                  [&] { builder_.on_int64(i, s, ec); });
  }
  bool on_uint64(std::uint64_t u, boost::json::string_view s, boost::json::error_code& ec) {
    bool fits = u <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    return scalar(ec, fits ? Slot::kInteger : Slot::kSkip, "number", s,
                  [u](void* t) { *static_cast<std::int64_t*>(t) = static_cast<std::int64_t>(u); },
                  [&] { builder_.on_uint64(u, s, ec); });
  }
  bool on_double(double d, boost::json::string_view s, boost::json::error_code& ec) {
    return scalar(ec, Slot::kSkip, "number", s, [](void*) {}, [&] { builder_.on_double(d, s, ec); });
  }
  bool on_bool(bool b, boost::json::error_code& ec) {
    return scalar(ec, Slot::kBoolean, "boolean", {}, [b](void* t) { *static_cast<bool*>(t) = b; },
                  [&] { builder_.on_bool(b, ec); });
  }
  bool on_null(boost::json::error_code& ec);
  bool on_comment_part(boost::json::string_view, boost::json::error_code&) { return true; }
  bool on_comment(boost::json::string_view, boost::json::error_code&) { return true; }

 private:
  bool capturing() const { return capture_.kind != Slot::kSkip; }
  static bool untyped(const Slot& slot) {
    return slot.kind == Slot::kValue || slot.kind == Slot::kRaw || slot.kind == Slot::kExact;
  }
  Slot nextSlot();
  bool push(Slot slot) {
    frames_.push_back(slot);
    return true;
  }
  bool pop() {
    frames_.pop_back();
    return true;
  }
  bool beginString(boost::json::error_code& ec);
  void startCapture(Slot slot);
  void keepNumberText(const Slot& slot, boost::json::string_view end);
  bool endCapture(boost::json::error_code& ec);
  bool refuse(boost::json::error_code& ec, const Slot& slot, std::string_view got);

  // A scalar value of JSON type `got`, `numberText` the end of a number's text: `assign` stores it
  // into a slot of kind `wanted` (kSkip when no typed field takes it), `forward` hands it to the
  // builder of an untyped subtree.
  template <class Assign, class Forward>
  bool scalar(boost::json::error_code& ec, Slot::Kind wanted, std::string_view got,
              boost::json::string_view numberText, Assign assign, Forward forward) {
    if (!capturing()) {
      Slot slot = nextSlot();
      if (!untyped(slot)) {
        builder_.number.clear();  // the text of a number in pieces, needed only by the builder
        if (slot.kind == Slot::kSkip) return true;
        if (slot.kind != wanted) return refuse(ec, slot, got);
        assign(slot.target);
        return true;
      }
      startCapture(slot);
      if (slot.kind == Slot::kExact) keepNumberText(slot, numberText);
    }
    forward();
    return depth_ > 0 || endCapture(ec);
  }

  Slot top_;
  bool page_;
  // The records and lists being filled, and the values passed over; a few levels fit inside.
  boost::container::small_vector<Slot, 6> frames_;
  Slot member_;               // where the value of the member just named goes
  Slot string_;               // where the string being read goes
  std::string key_;           // a member key being read
  bool inString_ = false;
  Slot capture_;              // the untyped field whose subtree is being built
  std::size_t depth_ = 0;     // open objects and arrays of that subtree
  DocumentBuilder builder_;
};

}  // namespace json_detail
