/*
 * Streams a JSON array given in pieces and hands each element to a callback as a boost::json value
 * as soon as it closes, so the whole array is never held. write feeds bytes to a boost::json
 * basic_parser whose handler tracks nesting depth, forwards the events inside an element to a
 * DocumentBuilder, and, with a filter, drops the members of each element object whose key it
 * rejects. A failure from the callback or from the page's shape is kept in the handler and
 * reported instead of the parser's own error. finish marks the end of the text.
 */
#include "platform/json_array_stream.h"

#include <boost/json/basic_parser_impl.hpp>
#include <boost/json/monotonic_resource.hpp>

#include <optional>

#include "platform/json_builder.h"

namespace json = boost::json;

namespace {

// Follows the nesting of the page: depth 0 is outside the array, 1 between its elements, 2 and
// more inside an element, whose events go to a DocumentBuilder. Each element is built in a reused
// arena that is emptied before the next one begins.
class ElementHandler {
 public:
  // basic_parser requires its handler to declare these limits; they are boost::json's own
  // container and string limits.
  static constexpr std::size_t max_object_size = json::object::max_size();
  static constexpr std::size_t max_array_size = json::array::max_size();
  static constexpr std::size_t max_key_size = json::string::max_size();
  static constexpr std::size_t max_string_size = json::string::max_size();

  ElementHandler(JsonArrayStreamParser::ElementSink onElement, JsonArrayStreamParser::MemberFilter wanted)
      : onElement_(std::move(onElement)), wanted_(std::move(wanted)) {}

  std::optional<Error> failure;  // why the parse stopped, when it was not the JSON text itself

  bool on_document_begin(json::error_code&) { return true; }
  bool on_document_end(json::error_code&) { return true; }

  bool on_array_begin(json::error_code& ec) {
    // Inside a skipped member, a nested container only raises the depth, so leaveSkipped can find
    // where the member's value ends.
    if (skipping_) return enterSkipped();
    // The outer array opens the page and is not given to the builder, so each element becomes a
    // document of its own.
    if (depth_ == 0) {
      depth_ = 1;
      return true;
    }
    if (!beginValue(ec)) return false;
    ++depth_;
    return true;
  }
  bool on_array_end(std::size_t n, json::error_code& ec) {
    if (skipping_) return leaveSkipped();
    if (depth_ == 1) {
      depth_ = 0;
      return true;
    }
    builder_.stack.push_array(n);
    --depth_;
    return endValue(ec);
  }
  bool on_object_begin(json::error_code& ec) {
    if (skipping_) return enterSkipped();
    if (!beginValue(ec)) return false;
    ++depth_;
    // Each element object starts its own count of kept members.
    if (depth_ == 2) keptMembers_ = 0;
    return true;
  }
  bool on_object_end(std::size_t n, json::error_code& ec) {
    if (skipping_) return leaveSkipped();
    // An element object counts only the members it kept.
    builder_.stack.push_object(filtering() ? keptMembers_ : n);
    --depth_;
    return endValue(ec);
  }
  bool on_key_part(json::string_view s, std::size_t n, json::error_code& ec) {
    if (skipping_) return true;
    if (!filtering()) return builder_.on_key_part(s, n, ec);
    // With a filter, a key arriving in pieces is collected here and judged whole in on_key.
    key_.append(s.data(), s.size());
    return true;
  }
  bool on_key(json::string_view s, std::size_t n, json::error_code& ec) {
    if (skipping_) return true;
    if (!filtering()) return builder_.on_key(s, n, ec);
    key_.append(s.data(), s.size());
    // A kept key goes to the builder. For a rejected key, skipDepth_ records the depth, 2, and the
    // skip ends when the value closes at that depth. For {"a":{"b":1},"c":2} with only "c" wanted,
    // "a" starts a skip, '{' raises the depth to 3, '}' returns it to 2 and ends the skip, and
    // then "c" is kept.
    if (wanted_(key_)) {
      builder_.stack.push_key(key_);
      ++keptMembers_;
    } else {
      skipping_ = true;
      skipDepth_ = depth_;
    }
    key_.clear();
    return true;
  }
  bool on_string_part(json::string_view s, std::size_t n, json::error_code& ec) {
    if (skipping_) return true;
    // A string split across pieces calls beginValue only at its first part; inString_ records that
    // the value has already begun.
    if (!inString_ && !beginValue(ec)) return false;
    inString_ = true;
    return builder_.on_string_part(s, n, ec);
  }
  bool on_string(json::string_view s, std::size_t n, json::error_code& ec) {
    if (skipping_) return skippedScalar();
    if (!inString_ && !beginValue(ec)) return false;
    inString_ = false;
    return builder_.on_string(s, n, ec) && endValue(ec);
  }
  bool on_number_part(json::string_view s, json::error_code& ec) {
    // Number parts begin no value; beginValue runs once the whole number arrives in on_int64,
    // on_uint64 or on_double.
    return skipping_ || builder_.on_number_part(s, ec);
  }
  bool on_int64(std::int64_t i, json::string_view s, json::error_code& ec) {
    if (skipping_) return skippedScalar();
    return beginValue(ec) && builder_.on_int64(i, s, ec) && endValue(ec);
  }
  bool on_uint64(std::uint64_t u, json::string_view s, json::error_code& ec) {
    if (skipping_) return skippedScalar();
    return beginValue(ec) && builder_.on_uint64(u, s, ec) && endValue(ec);
  }
  bool on_double(double d, json::string_view s, json::error_code& ec) {
    if (skipping_) return skippedScalar();
    return beginValue(ec) && builder_.on_double(d, s, ec) && endValue(ec);
  }
  bool on_bool(bool b, json::error_code& ec) {
    if (skipping_) return skippedScalar();
    return beginValue(ec) && builder_.on_bool(b, ec) && endValue(ec);
  }
  bool on_null(json::error_code& ec) {
    if (skipping_) return skippedScalar();
    if (depth_ == 0) return true;  // a page of null holds no elements
    return beginValue(ec) && builder_.on_null(ec) && endValue(ec);
  }
  bool on_comment_part(json::string_view, json::error_code&) { return true; }
  bool on_comment(json::string_view, json::error_code&) { return true; }

 private:
  // Keys of an element object's own members are judged by the filter; deeper keys are not.
  bool filtering() const { return wanted_ && depth_ == 2; }
  // The value of an unwanted member is followed only to find its end.
  bool enterSkipped() {
    ++depth_;
    return true;
  }
  bool leaveSkipped() {
    // The depth is lowered first, so the skip ends just as the container that was the member's
    // value closes.
    if (--depth_ == skipDepth_) skipping_ = false;
    return true;
  }
  bool skippedScalar() {
    // A scalar value at member depth is the whole skipped value, so the skip ends at once.
    if (depth_ == skipDepth_) skipping_ = false;
    return true;
  }

  bool stop(json::error_code& ec, Error why) {
    failure = std::move(why);
    ec = json::error::syntax;  // any error ends the parse; `failure` says what it was
    return false;
  }
  bool beginValue(json::error_code& ec) {
    if (depth_ == 0) return stop(ec, makeError("JSON: a page of a collection is not an array"));
    // Each new element at depth 1 empties the arena and points the builder at it, so the memory of
    // the previous element's value is reused once the next element begins.
    if (depth_ == 1) {
      arena_.release();
      builder_.stack.reset(json::storage_ptr(&arena_));
    }
    return true;
  }
  bool endValue(json::error_code& ec) {
    // Only a value that closes back at depth 1 is a whole element; inner values stay on the
    // builder's stack.
    if (depth_ != 1) return true;
    json::value element = builder_.stack.release();
    // A callback error stops the parse, and its Error becomes `failure`.
    if (Status taken = onElement_(element); !taken) return stop(ec, taken.error());
    return true;
  }

  JsonArrayStreamParser::ElementSink onElement_;
  JsonArrayStreamParser::MemberFilter wanted_;
  json_detail::DocumentBuilder builder_;
  std::string key_;  // a member key being read, while it is judged by the filter
  bool skipping_ = false;
  std::size_t skipDepth_ = 0;  // the depth at which the skipped member's value ends
  std::size_t keptMembers_ = 0;
  // Each element's allocations are taken from this inline buffer first; the arena gets further
  // blocks only for larger elements, and release frees them.
  unsigned char firstBlock_[32 * 1024];
  json::monotonic_resource arena_{firstBlock_, sizeof firstBlock_};
  std::size_t depth_ = 0;
  bool inString_ = false;
};

}  // namespace

struct JsonArrayStreamParser::Impl {
  Impl(ElementSink onElement, MemberFilter wanted)
      : parser(jsonParseOptions(), std::move(onElement), std::move(wanted)) {}

  json::basic_parser<ElementHandler> parser;
  json::error_code error;

  // The handler's own reason comes first; otherwise the JSON syntax error is reported.
  Status failed() {
    if (auto& why = parser.handler().failure) return *why;
    return jsonParseError(error);
  }
};

JsonArrayStreamParser::JsonArrayStreamParser(ElementSink onElement, MemberFilter wanted)
    : impl_(std::make_unique<Impl>(std::move(onElement), std::move(wanted))) {}
JsonArrayStreamParser::~JsonArrayStreamParser() = default;

Status JsonArrayStreamParser::write(std::string_view piece) {
  // Once an error is set, every later write returns the same failure without parsing.
  if (impl_->error) return impl_->failed();
  if (impl_->parser.done()) {
    // After the array has closed, later pieces may hold only white space.
    if (!onlyWhiteSpace(piece)) impl_->error = json::error::extra_data;
  } else if (!piece.empty()) {
    // more=true tells the parser that more input may follow, so a value cut off at the end of a
    // piece is not yet an error.
    std::size_t used = impl_->parser.write_some(true, piece.data(), piece.size(), impl_->error);
    // An extra_data report is cleared so that the bytes after `used` are judged here instead:
    // white space is accepted, and anything else sets extra_data again.
    if (impl_->error == json::error::extra_data) impl_->error = {};
    if (!impl_->error && impl_->parser.done() && !onlyWhiteSpace(piece.substr(used))) {
      impl_->error = json::error::extra_data;
    }
  }
  if (impl_->error) return impl_->failed();
  return {};
}

Status JsonArrayStreamParser::finish() {
  // more=false with no bytes tells the parser that the text has ended, so an array still open
  // becomes an error here.
  if (!impl_->error && !impl_->parser.done()) impl_->parser.write_some(false, nullptr, 0, impl_->error);
  if (impl_->error) return impl_->failed();
  return {};
}
