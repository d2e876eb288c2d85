#include "platform/json_record_handler.h"

#include <fmt/format.h>

#include <cmath>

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

std::string_view expected(Slot::Kind kind) {
  switch (kind) {
    case Slot::kString: return "a string";
    case Slot::kInteger: return "an integer that fits in 64 bits";
    case Slot::kBoolean: return "a boolean";
    case Slot::kList: return "an array";
    case Slot::kRecord:
    case Slot::kObject: return "an object";
    default: return "a number within range";
  }
}

Error wrongType(std::string_view got, std::string_view expected, std::string_view key) {
  if (key.empty()) return makeError(fmt::format("JSON: cannot decode {} where {} is expected", got, expected));
  return makeError(fmt::format("JSON: cannot decode {} into field \"{}\": {} expected", got, key, expected));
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

bool RecordHandler::on_object_begin(json::error_code& ec) {
  if (capturing()) {
    ++depth_;
    return true;
  }
  Slot slot = nextSlot();
  if (slot.kind == Slot::kSkip || slot.kind == Slot::kRecord) return push(slot);
  if (untyped(slot) || slot.kind == Slot::kObject) {
    startCapture(slot);
    depth_ = 1;
    return true;
  }
  return refuse(ec, slot, "object") && push(Slot{});  // a refused object is passed over
}

bool RecordHandler::on_object_end(std::size_t n, json::error_code& ec) {
  if (!capturing()) return pop();
  builder_.on_object_end(n, ec);
  return --depth_ > 0 || endCapture(ec);
}

bool RecordHandler::on_array_begin(json::error_code& ec) {
  if (capturing()) {
    ++depth_;
    return true;
  }
  if (frames_.empty() && page_) return push(top_);  // the page itself: its elements are appended
  Slot slot = nextSlot();
  if (slot.kind == Slot::kList) slot.list->clear(slot.target);
  if (slot.kind == Slot::kSkip || slot.kind == Slot::kList) return push(slot);
  if (untyped(slot)) {
    startCapture(slot);
    depth_ = 1;
    return true;
  }
  return refuse(ec, slot, "array") && push(Slot{});
}

bool RecordHandler::on_array_end(std::size_t n, json::error_code& ec) {
  if (!capturing()) return pop();
  builder_.on_array_end(n, ec);
  return --depth_ > 0 || endCapture(ec);
}

bool RecordHandler::on_key_part(json::string_view s, std::size_t n, json::error_code& ec) {
  if (capturing()) return builder_.on_key_part(s, n, ec);
  key_.append(s.data(), s.size());
  return true;
}

bool RecordHandler::on_key(json::string_view s, std::size_t n, json::error_code& ec) {
  if (capturing()) return builder_.on_key(s, n, ec);
  const Slot& frame = frames_.back();
  if (frame.kind != Slot::kRecord) {
    member_ = Slot{};
  } else if (key_.empty()) {
    member_ = frame.record->field(frame.target, std::string_view(s.data(), s.size()));
  } else {
    key_.append(s.data(), s.size());
    member_ = frame.record->field(frame.target, key_);
  }
  key_.clear();
  return true;
}

bool RecordHandler::on_string_part(json::string_view s, std::size_t n, json::error_code& ec) {
  if (!inString_ && !beginString(ec)) return false;
  inString_ = true;
  if (capturing()) return builder_.on_string_part(s, n, ec);
  if (string_.kind == Slot::kString) static_cast<std::string*>(string_.target)->append(s.data(), s.size());
  return true;
}

bool RecordHandler::on_string(json::string_view s, std::size_t n, json::error_code& ec) {
  if (!inString_ && !beginString(ec)) return false;
  inString_ = false;
  if (capturing()) return builder_.on_string(s, n, ec) && (depth_ > 0 || endCapture(ec));
  if (string_.kind == Slot::kString) static_cast<std::string*>(string_.target)->append(s.data(), s.size());
  return true;
}

bool RecordHandler::on_number_part(json::string_view s, json::error_code& ec) {
  return builder_.on_number_part(s, ec);  // kept until the number ends, in case it is captured
}

bool RecordHandler::on_null(json::error_code& ec) {
  if (!capturing()) {
    Slot slot = nextSlot();
    if (!untyped(slot)) return true;  // null leaves a field, or a new list element, as it is
    startCapture(slot);
  }
  builder_.on_null(ec);
  return depth_ > 0 || endCapture(ec);
}

// The slot of the value that begins now: the top one, the pending member's, a new list element's,
// or none inside a value being passed over.
Slot RecordHandler::nextSlot() {
  if (frames_.empty()) return top_;
  const Slot& frame = frames_.back();
  if (frame.kind == Slot::kRecord) return member_;
  if (frame.kind != Slot::kList) return Slot{};
  Slot element = frame.list->append(frame.target);
  element.key = frame.key;  // an element's error names the list's field
  return element;
}

bool RecordHandler::beginString(json::error_code& ec) {
  string_ = Slot{};
  if (capturing()) return true;
  Slot slot = nextSlot();
  if (slot.kind == Slot::kString) {
    static_cast<std::string*>(slot.target)->clear();
    string_ = slot;
  } else if (untyped(slot)) {
    startCapture(slot);
  } else if (slot.kind != Slot::kSkip) {
    return refuse(ec, slot, "string");
  }
  return true;
}

void RecordHandler::startCapture(Slot slot) {
  capture_ = slot;
  depth_ = 0;
  builder_.stack.reset();
  if (slot.kind == Slot::kExact) static_cast<ExactUntyped*>(slot.target)->numberText.clear();
}

// A number that arrived in pieces has its beginning in the builder's text, its end in `end`.
void RecordHandler::keepNumberText(const Slot& slot, json::string_view end) {
  std::string& text = static_cast<ExactUntyped*>(slot.target)->numberText;
  text.assign(builder_.number);
  text.append(end.data(), end.size());
}

// The untyped subtree is complete: into its field.
bool RecordHandler::endCapture(json::error_code& ec) {
  Slot slot = capture_;
  capture_ = Slot{};
  json::value v = builder_.stack.release();
  if (slot.kind == Slot::kRaw) {
    *static_cast<std::optional<json::value>*>(slot.target) = std::move(v);
    return true;
  }
  if (slot.kind == Slot::kExact) {
    static_cast<ExactUntyped*>(slot.target)->value = std::move(v);
    return true;
  }
  if (!finiteNumbers(v)) return refuse(ec, Slot{Slot::kValue, nullptr, nullptr, nullptr, slot.key}, kindName(v));
  if (slot.kind == Slot::kObject) *static_cast<json::object*>(slot.target) = std::move(v.get_object());
  else *static_cast<json::value*>(slot.target) = std::move(v);
  return true;
}

// A value of the wrong type for its slot: noted, and in a page the end of the parse.
bool RecordHandler::refuse(json::error_code& ec, const Slot& slot, std::string_view got) {
  if (!failure) {
    failure = frames_.empty() && page_ ? makeError("JSON: a page of a collection is not an array")
                                       : wrongType(got, expected(slot.kind), slot.key);
  }
  if (!page_) return true;
  ec = json::error::syntax;  // any error ends the parse; `failure` says what it was
  return false;
}

}  // namespace json_detail
