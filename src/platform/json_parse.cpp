#include "platform/json_parse.h"

#include <boost/json/basic_parser_impl.hpp>
#include <boost/json/monotonic_resource.hpp>

#include "platform/json_builder.h"

namespace json = boost::json;

json::parse_options jsonParseOptions() {
  json::parse_options options;
  options.max_depth = kMaxJsonDepth;
  options.allow_invalid_utf8 = true;
  return options;
}

Error jsonParseError(const json::error_code& ec) { return makeError("invalid JSON: " + ec.message()); }

// A document's nodes come from one arena, freed in one go when the last value using it is gone.
json::storage_ptr documentStorage() { return json::make_shared_resource<json::monotonic_resource>(); }

bool onlyWhiteSpace(std::string_view text) { return text.find_first_not_of(" \t\r\n") == std::string_view::npos; }

struct JsonStreamParser::Impl {
  json::basic_parser<json_detail::DocumentBuilder> parser{jsonParseOptions()};
  json::error_code error;

  Impl() { parser.handler().stack.reset(documentStorage()); }
};

JsonStreamParser::JsonStreamParser() : impl_(std::make_unique<Impl>()) {}
JsonStreamParser::~JsonStreamParser() = default;

bool JsonStreamParser::done() const { return impl_->parser.done(); }

Status JsonStreamParser::write(std::string_view piece) {
  if (impl_->error) return jsonParseError(impl_->error);
  if (impl_->parser.done() || piece.empty()) return {};
  impl_->parser.write_some(true, piece.data(), piece.size(), impl_->error);
  // Stopping after the first value is not an error for a stream: the rest is ignored.
  if (impl_->error == json::error::extra_data) impl_->error = {};
  if (impl_->error) return jsonParseError(impl_->error);
  return {};
}

Result<json::value> JsonStreamParser::finish() {
  if (impl_->error) return jsonParseError(impl_->error);
  if (!impl_->parser.done()) {
    impl_->parser.write_some(false, nullptr, 0, impl_->error);
    if (impl_->error) return jsonParseError(impl_->error);
  }
  return impl_->parser.handler().stack.release();
}

Result<json::value> parseJson(std::string_view text) {
  json::basic_parser<json_detail::DocumentBuilder> parser{jsonParseOptions()};
  parser.handler().stack.reset(documentStorage());
  json::error_code ec;
  std::size_t used = parser.write_some(false, text.data(), text.size(), ec);
  if (!ec && used < text.size()) ec = json::error::extra_data;
  if (ec) return jsonParseError(ec);
  return parser.handler().stack.release();
}
