#include "platform/json_parse.h"

#include <boost/json/basic_parser_impl.hpp>
#include <boost/json/value_stack.hpp>

#include <cstdlib>
#include <string>

namespace json = boost::json;

namespace {

// Builds the document on a value_stack, like Boost's own parser, except that numbers written with
// a fraction or an exponent are converted from their text by strtod, which rounds correctly.
struct DocumentBuilder {
  static constexpr std::size_t max_object_size = json::object::max_size();
  static constexpr std::size_t max_array_size = json::array::max_size();
  static constexpr std::size_t max_key_size = json::string::max_size();
  static constexpr std::size_t max_string_size = json::string::max_size();

  json::value_stack stack;
  std::string number;  // text of the number being read, which may arrive in pieces

  bool on_document_begin(json::error_code&) { return true; }
  bool on_document_end(json::error_code&) { return true; }
  bool on_object_begin(json::error_code&) { return true; }
  bool on_object_end(std::size_t n, json::error_code&) { stack.push_object(n); return true; }
  bool on_array_begin(json::error_code&) { return true; }
  bool on_array_end(std::size_t n, json::error_code&) { stack.push_array(n); return true; }
  bool on_key_part(json::string_view s, std::size_t, json::error_code&) {
    stack.push_chars(s);
    return true;
  }
  bool on_key(json::string_view s, std::size_t, json::error_code&) { stack.push_key(s); return true; }
  bool on_string_part(json::string_view s, std::size_t, json::error_code&) {
    stack.push_chars(s);
    return true;
  }
  bool on_string(json::string_view s, std::size_t, json::error_code&) {
    stack.push_string(s);
    return true;
  }
  bool on_number_part(json::string_view s, json::error_code&) {
    number.append(s.data(), s.size());
    return true;
  }
  bool on_int64(std::int64_t i, json::string_view, json::error_code&) {
    number.clear();
    stack.push_int64(i);
    return true;
  }
  bool on_uint64(std::uint64_t u, json::string_view, json::error_code&) {
    number.clear();
    stack.push_uint64(u);
    return true;
  }
  bool on_double(double, json::string_view s, json::error_code&) {
    number.append(s.data(), s.size());
    stack.push_double(std::strtod(number.c_str(), nullptr));
    number.clear();
    return true;
  }
  bool on_bool(bool b, json::error_code&) { stack.push_bool(b); return true; }
  bool on_null(json::error_code&) { stack.push_null(); return true; }
  bool on_comment_part(json::string_view, json::error_code&) { return true; }
  bool on_comment(json::string_view, json::error_code&) { return true; }
};

json::parse_options parseOptions() {
  json::parse_options options;
  options.max_depth = kMaxJsonDepth;
  options.allow_invalid_utf8 = true;
  return options;
}

Error parseError(const json::error_code& ec) { return makeError("invalid JSON: " + ec.message()); }

}  // namespace

struct JsonStreamParser::Impl {
  json::basic_parser<DocumentBuilder> parser{parseOptions()};
  json::error_code error;
  bool started = false;

  Impl() { parser.handler().stack.reset(); }
};

JsonStreamParser::JsonStreamParser(Trailing trailing) : impl_(std::make_unique<Impl>()), trailing_(trailing) {}
JsonStreamParser::~JsonStreamParser() = default;

bool JsonStreamParser::done() const { return impl_->parser.done(); }

Status JsonStreamParser::checkTrailing(std::string_view rest) {
  if (trailing_ == Trailing::kIgnore) return {};
  if (rest.find_first_not_of(" \t\r\n") != std::string_view::npos) impl_->error = json::error::extra_data;
  if (impl_->error) return parseError(impl_->error);
  return {};
}

Status JsonStreamParser::write(std::string_view piece) {
  if (impl_->error) return parseError(impl_->error);
  if (impl_->parser.done()) return checkTrailing(piece);
  if (piece.empty()) return {};
  impl_->started = true;
  std::size_t used = impl_->parser.write_some(true, piece.data(), piece.size(), impl_->error);
  if (impl_->error == json::error::extra_data) impl_->error = {};  // judged by checkTrailing instead
  if (impl_->error) return parseError(impl_->error);
  if (impl_->parser.done()) return checkTrailing(piece.substr(used));
  return {};
}

Result<json::value> JsonStreamParser::finish() {
  if (impl_->error) return parseError(impl_->error);
  if (!impl_->parser.done()) {
    impl_->parser.write_some(false, nullptr, 0, impl_->error);
    if (impl_->error) return parseError(impl_->error);
  }
  return impl_->parser.handler().stack.release();
}

Result<json::value> parseJson(std::string_view text) {
  json::basic_parser<DocumentBuilder> parser{parseOptions()};
  parser.handler().stack.reset();
  json::error_code ec;
  std::size_t used = parser.write_some(false, text.data(), text.size(), ec);
  if (!ec && used < text.size()) ec = json::error::extra_data;
  if (ec) return parseError(ec);
  return parser.handler().stack.release();
}
