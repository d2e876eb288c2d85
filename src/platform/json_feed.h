#pragma once
// Feeds JSON text, in pieces, through the lone surrogate filter to a Boost.JSON parser with any
// handler. Every parser of ours reads its text through this, in one of two modes. Used only by
// the .cpp files of the JSON codec: it pulls in the parser's implementation.

#include <boost/json/basic_parser_impl.hpp>

#include <string_view>
#include <utility>

#include "platform/json_builder.h"
#include "platform/json_parse.h"
#include "platform/json_surrogates.h"

namespace json_detail {

template <class Handler>
class JsonFeed {
 public:
  template <class... HandlerArgs>
  explicit JsonFeed(JsonInput input, HandlerArgs&&... args)
      : parser_(jsonParseOptions(), std::forward<HandlerArgs>(args)...), input_(input) {}

  // Both return false once the text has failed to parse; error() then says why.
  bool write(std::string_view piece) {
    if (error_) return false;
    if (input_ == JsonInput::kStream && parser_.done()) return true;
    filter_.write(piece, [this](std::string_view run) { return feed(run); });
    return !error_;
  }
  // Call once no more input will come. Fails when the value is incomplete (or was never begun).
  bool finish() {
    if (error_) return false;
    if (input_ == JsonInput::kStream && parser_.done()) return true;
    if (!filter_.finish([this](std::string_view run) { return feed(run); })) return false;
    if (!parser_.done()) parser_.write_some(false, nullptr, 0, error_);
    return !error_;
  }

  // The whole input at once: write() and finish() in one. A text without a backslash has no
  // escape to filter, and the parser, told that nothing follows, keeps no state for more.
  bool writeWhole(std::string_view text) {
    if (error_ || text.find('\\') != std::string_view::npos) return write(text) && finish();
    std::size_t used = parser_.write_some(false, text.data(), text.size(), error_);
    if (!error_ && input_ == JsonInput::kExact && !onlyWhiteSpace(text.substr(used))) {
      error_ = boost::json::error::extra_data;
    }
    return !error_;
  }

  bool done() const { return parser_.done(); }
  const boost::json::error_code& error() const { return error_; }
  Handler& handler() { return parser_.handler(); }

 private:
  bool feed(std::string_view run) {
    if (!parser_.done()) {
      std::size_t used = parser_.write_some(true, run.data(), run.size(), error_);
      if (error_ || !parser_.done()) return !error_;
      run.remove_prefix(used);
    }
    if (input_ == JsonInput::kStream) return false;  // the value is complete: nothing more is read
    if (!onlyWhiteSpace(run)) error_ = boost::json::error::extra_data;
    return !error_;
  }

  boost::json::basic_parser<Handler> parser_;
  LoneSurrogateFilter filter_;
  JsonInput input_;
  boost::json::error_code error_;
};

}  // namespace json_detail
