/*
 * Builds Boost.JSON documents from text through JsonFeed with a DocumentBuilder. parseJson reads
 * one whole text in exact mode, while JsonStreamParser keeps a feed in stream mode across write
 * calls and hands over the document at finish. In both, the builder's stack is pointed at a fresh
 * arena before any input, and release() yields the finished value.
 */
#include "platform/json_parse.h"

#include <boost/json/monotonic_resource.hpp>

#include "platform/json_feed.h"

namespace json = boost::json;
using json_detail::DocumentBuilder;
using json_detail::JsonFeed;

json::parse_options jsonParseOptions() {
  json::parse_options options;
  options.max_depth = kMaxJsonDepth;
  options.allow_invalid_utf8 = true;
  return options;
}

Error jsonParseError(const json::error_code& ec) { return makeError("invalid JSON: " + ec.message()); }

// Only the four JSON white-space characters count; an empty text counts as white space.
bool onlyWhiteSpace(std::string_view text) { return text.find_first_not_of(" \t\r\n") == std::string_view::npos; }

namespace {

// A document's nodes come from one arena, freed in one go when the last value using it is gone.
json::storage_ptr documentStorage() { return json::make_shared_resource<json::monotonic_resource>(); }

}  // namespace

struct JsonStreamParser::Impl {
  JsonFeed<DocumentBuilder> feed{JsonInput::kStream};

  Impl() { feed.handler().stack.reset(documentStorage()); }
};

JsonStreamParser::JsonStreamParser() : impl_(std::make_unique<Impl>()) {}
JsonStreamParser::~JsonStreamParser() = default;

bool JsonStreamParser::done() const { return impl_->feed.done(); }

Status JsonStreamParser::write(std::string_view piece) {
  if (!impl_->feed.write(piece)) return jsonParseError(impl_->feed.error());
  return {};
}

Result<json::value> JsonStreamParser::finish() {
  if (!impl_->feed.finish()) return jsonParseError(impl_->feed.error());
  return impl_->feed.handler().stack.release();
}

Result<json::value> parseJson(std::string_view text) {
  JsonFeed<DocumentBuilder> feed(JsonInput::kExact);
  feed.handler().stack.reset(documentStorage());
  if (!feed.write(text) || !feed.finish()) return jsonParseError(feed.error());
  return feed.handler().stack.release();
}
