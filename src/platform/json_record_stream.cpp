#include "platform/json_record_stream.h"

#include <boost/json/basic_parser_impl.hpp>

#include <fmt/format.h>

#include <limits>
#include <optional>

#include "platform/json_builder.h"

namespace json = boost::json;
using json_detail::Slot;

namespace {

// Follows the nesting of the text with a stack of frames: the page's array, the records and lists
// being filled, and the values being passed over.
class RecordHandler {
 public:
  static constexpr std::size_t max_object_size = json::object::max_size();
  static constexpr std::size_t max_array_size = json::array::max_size();
  static constexpr std::size_t max_key_size = json::string::max_size();
  static constexpr std::size_t max_string_size = json::string::max_size();

  explicit RecordHandler(Slot page) : page_(page) {}

  std::optional<Error> failure;  // why the decoding stopped, when it was not the JSON text itself

  bool on_document_begin(json::error_code&) { return true; }
  bool on_document_end(json::error_code&) { return true; }

  bool on_object_begin(json::error_code& ec) {
    if (frames_.empty()) return mismatch(ec, "object");
    Slot slot = nextSlot();
    if (slot.kind == Slot::kSkip || slot.kind == Slot::kRecord) return push(slot);
    return mismatch(ec, "object");
  }
  bool on_object_end(std::size_t, json::error_code&) { return pop(); }
  bool on_array_begin(json::error_code& ec) {
    if (frames_.empty()) return push(page_);  // the page itself: elements are appended
    Slot slot = nextSlot();
    if (slot.kind == Slot::kList) slot.list->clear(slot.target);
    if (slot.kind == Slot::kSkip || slot.kind == Slot::kList) return push(slot);
    return mismatch(ec, "array");
  }
  bool on_array_end(std::size_t, json::error_code&) { return pop(); }

  bool on_key_part(json::string_view s, std::size_t, json::error_code&) {
    key_.append(s.data(), s.size());
    return true;
  }
  bool on_key(json::string_view s, std::size_t, json::error_code&) {
    key_.append(s.data(), s.size());
    const Slot& record = frames_.back();
    member_ = record.kind == Slot::kRecord ? record.record->field(record.target, key_) : Slot{};
    memberKey_.swap(key_);
    key_.clear();
    return true;
  }

  bool on_string_part(json::string_view s, std::size_t, json::error_code& ec) {
    if (!inString_ && !beginString(ec)) return false;
    inString_ = true;
    return appendString(s);
  }
  bool on_string(json::string_view s, std::size_t, json::error_code& ec) {
    if (!inString_ && !beginString(ec)) return false;
    inString_ = false;
    return appendString(s);
  }

  bool on_number_part(json::string_view, json::error_code&) { return true; }
  bool on_int64(std::int64_t i, json::string_view, json::error_code& ec) { return integer(i, true, ec); }
  bool on_uint64(std::uint64_t u, json::string_view, json::error_code& ec) {
    bool fits = u <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    return integer(fits ? static_cast<std::int64_t>(u) : 0, fits, ec);
  }
  bool on_double(double, json::string_view, json::error_code& ec) { return integer(0, false, ec); }
  bool on_bool(bool b, json::error_code& ec) {
    if (frames_.empty()) return mismatch(ec, "boolean");
    Slot slot = nextSlot();
    if (slot.kind == Slot::kBoolean) *static_cast<bool*>(slot.target) = b;
    else if (slot.kind != Slot::kSkip) return mismatch(ec, "boolean");
    return true;
  }
  bool on_null(json::error_code&) {
    if (frames_.empty()) return true;  // a page of null holds no elements
    (void)nextSlot();                  // null leaves the field, or a new list element, as it is
    return true;
  }
  bool on_comment_part(json::string_view, json::error_code&) { return true; }
  bool on_comment(json::string_view, json::error_code&) { return true; }

 private:
  // The slot of the value that begins now: the pending member's, a new list element's, or none
  // inside a value being passed over. Precondition: inside the page's array.
  Slot nextSlot() {
    const Slot& frame = frames_.back();
    if (frame.kind == Slot::kList) return frame.list->append(frame.target);
    if (frame.kind == Slot::kRecord) return member_;
    return Slot{};
  }
  bool push(Slot slot) {
    frames_.push_back(slot);
    return true;
  }
  bool pop() {
    frames_.pop_back();
    return true;
  }
  bool beginString(json::error_code& ec) {
    if (frames_.empty()) return mismatch(ec, "string");
    string_ = nextSlot();
    if (string_.kind == Slot::kString) static_cast<std::string*>(string_.target)->clear();
    else if (string_.kind != Slot::kSkip) return mismatch(ec, "string");
    return true;
  }
  bool appendString(json::string_view s) {
    if (string_.kind == Slot::kString) static_cast<std::string*>(string_.target)->append(s.data(), s.size());
    return true;
  }
  bool integer(std::int64_t value, bool fits, json::error_code& ec) {
    if (frames_.empty()) return mismatch(ec, "number");
    Slot slot = nextSlot();
    if (slot.kind == Slot::kSkip) return true;
    if (slot.kind != Slot::kInteger || !fits) return mismatch(ec, "number");
    *static_cast<std::int64_t*>(slot.target) = value;
    return true;
  }
  bool mismatch(json::error_code& ec, std::string_view got) {
    if (frames_.empty()) {
      failure = makeError("JSON: a page of a collection is not an array");
    } else if (frames_.back().kind == Slot::kList) {
      failure = makeError(fmt::format("JSON: cannot decode {} as an element of a list", got));
    } else {
      failure = makeError(fmt::format("JSON: cannot decode {} into field \"{}\"", got, memberKey_));
    }
    ec = json::error::syntax;  // any error ends the parse; `failure` says what it was
    return false;
  }

  Slot page_;
  std::vector<Slot> frames_;
  Slot member_;        // where the value of the member just named goes
  Slot string_;        // where the string being read goes
  std::string key_;    // a member key being read
  std::string memberKey_;
  bool inString_ = false;
};

}  // namespace

struct RecordArrayStreamParser::Impl {
  explicit Impl(Slot page) : parser(jsonParseOptions(), page) {}

  json::basic_parser<RecordHandler> parser;
  json::error_code error;

  Status failed() {
    if (auto& why = parser.handler().failure) return *why;
    return jsonParseError(error);
  }
};

RecordArrayStreamParser::RecordArrayStreamParser(Slot list) : impl_(std::make_unique<Impl>(list)) {}
RecordArrayStreamParser::~RecordArrayStreamParser() = default;

Status RecordArrayStreamParser::write(std::string_view piece) {
  if (impl_->error) return impl_->failed();
  if (impl_->parser.done()) {
    if (!onlyWhiteSpace(piece)) impl_->error = json::error::extra_data;
  } else if (!piece.empty()) {
    std::size_t used = impl_->parser.write_some(true, piece.data(), piece.size(), impl_->error);
    if (impl_->error == json::error::extra_data) impl_->error = {};
    if (!impl_->error && impl_->parser.done() && !onlyWhiteSpace(piece.substr(used))) {
      impl_->error = json::error::extra_data;
    }
  }
  if (impl_->error) return impl_->failed();
  return {};
}

Status RecordArrayStreamParser::finish() {
  if (!impl_->error && !impl_->parser.done()) impl_->parser.write_some(false, nullptr, 0, impl_->error);
  if (impl_->error) return impl_->failed();
  return {};
}
