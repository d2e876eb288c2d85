#pragma once
// Pieces shared by the JSON parsers of the codec (json_parse.cpp, json_record_stream.cpp).

#include <boost/json/basic_parser.hpp>
#include <boost/json/value_stack.hpp>

#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/result.h"

boost::json::parse_options jsonParseOptions();
Error jsonParseError(const boost::json::error_code& ec);
bool onlyWhiteSpace(std::string_view text);

namespace json_detail {

// Builds the document on a value_stack, like Boost's own parser, except that numbers written with
// a fraction or an exponent are converted from their text by strtod, which rounds correctly.
struct DocumentBuilder {
  static constexpr std::size_t max_object_size = boost::json::object::max_size();
  static constexpr std::size_t max_array_size = boost::json::array::max_size();
  static constexpr std::size_t max_key_size = boost::json::string::max_size();
  static constexpr std::size_t max_string_size = boost::json::string::max_size();

  // The stack starts in `firstStack`: a small document is built without allocating it. The
  // value_stack takes a buffer only when it holds at least 16 values.
  alignas(boost::json::value) unsigned char firstStack[20 * sizeof(boost::json::value)];
  boost::json::value_stack stack{{}, firstStack, sizeof firstStack};
  std::string number;  // text of the number being read, which may arrive in pieces

  bool on_document_begin(boost::json::error_code&) { return true; }
  bool on_document_end(boost::json::error_code&) { return true; }
  bool on_object_begin(boost::json::error_code&) { return true; }
  bool on_object_end(std::size_t n, boost::json::error_code&) { stack.push_object(n); return true; }
  bool on_array_begin(boost::json::error_code&) { return true; }
  bool on_array_end(std::size_t n, boost::json::error_code&) { stack.push_array(n); return true; }
  bool on_key_part(boost::json::string_view s, std::size_t, boost::json::error_code&) {
    stack.push_chars(s);
    return true;
  }
  bool on_key(boost::json::string_view s, std::size_t, boost::json::error_code&) { stack.push_key(s); return true; }
  bool on_string_part(boost::json::string_view s, std::size_t, boost::json::error_code&) {
    stack.push_chars(s);
    return true;
  }
  bool on_string(boost::json::string_view s, std::size_t, boost::json::error_code&) {
    stack.push_string(s);
    return true;
  }
  bool on_number_part(boost::json::string_view s, boost::json::error_code&) {
    number.append(s.data(), s.size());
    return true;
  }
  bool on_int64(std::int64_t i, boost::json::string_view, boost::json::error_code&) {
    number.clear();
    stack.push_int64(i);
    return true;
  }
  bool on_uint64(std::uint64_t u, boost::json::string_view, boost::json::error_code&) {
    number.clear();
    stack.push_uint64(u);
    return true;
  }
  bool on_double(double d, boost::json::string_view s, boost::json::error_code&) {
    if (number.empty() && s.empty()) {  // a walk over a document tree passes no text
      stack.push_double(d);
      return true;
    }
    number.append(s.data(), s.size());
    stack.push_double(std::strtod(number.c_str(), nullptr));
    number.clear();
    return true;
  }
  bool on_bool(bool b, boost::json::error_code&) { stack.push_bool(b); return true; }
  bool on_null(boost::json::error_code&) { stack.push_null(); return true; }
  bool on_comment_part(boost::json::string_view, boost::json::error_code&) { return true; }
  bool on_comment(boost::json::string_view, boost::json::error_code&) { return true; }
};

}  // namespace json_detail
