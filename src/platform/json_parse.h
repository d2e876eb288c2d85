#pragma once
// JSON text to a Boost.JSON document. Numbers keep their written kind: integers that fit become
// int64/uint64, everything else a correctly rounded double (a number beyond the double range
// becomes an infinity, which decoding into a typed field or an untyped value then refuses).
// Strings may hold invalid UTF-8; the writer replaces such bytes when it writes them out. A lone
// surrogate escape (\ud800 not followed by its low half, or \udc00 alone) reads as U+FFFD. Within
// an object, a repeated key keeps its last value.

#include <boost/json/value.hpp>

#include <memory>
#include <string_view>

#include "platform/result.h"

// Nesting deeper than this is refused; deep enough for any honest document.
inline constexpr std::size_t kMaxJsonDepth = 10000;

// How a text is read.
enum class JsonInput {
  kStream,  // the first complete value counts; what follows it is ignored and not examined
  kExact,   // exactly one value; only white space may follow it
};

// Parses exactly one JSON value; white space may surround it, anything else after it is an error.
Result<boost::json::value> parseJson(std::string_view text);

// Parses one JSON value fed in pieces, as it arrives. Whatever follows the first complete value is
// ignored: once done() is true, further input is not examined.
class JsonStreamParser {
 public:
  JsonStreamParser();
  ~JsonStreamParser();
  JsonStreamParser(const JsonStreamParser&) = delete;
  JsonStreamParser& operator=(const JsonStreamParser&) = delete;

  // Feeds the next piece. An error ends the parse; later calls return the same error.
  Status write(std::string_view piece);
  bool done() const;
  // Call once no more input will come. Fails when the value is incomplete (or was never begun).
  Result<boost::json::value> finish();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};
