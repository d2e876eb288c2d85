#pragma once
// Parses a JSON array fed in pieces and hands over each element as soon as it is complete, so a
// large page of records never exists as one document tree: only the element being decoded does.
// The text must be one array (or null, which holds no elements) with nothing but white space
// after it.

#include <boost/json/value.hpp>

#include <functional>
#include <memory>
#include <string_view>

#include "platform/result.h"

class JsonArrayStreamParser {
 public:
  // Called for each element, in order. The value lives only during the call. An error stops the
  // parse and is returned by write() or finish().
  using ElementSink = std::function<Status(const boost::json::value& element)>;
  // Says whether a member of an element object is wanted. The members it refuses (at the
  // element's top level only) are skipped without being built, values and all.
  using MemberFilter = std::function<bool(std::string_view key)>;

  explicit JsonArrayStreamParser(ElementSink onElement, MemberFilter wanted = {});
  ~JsonArrayStreamParser();
  JsonArrayStreamParser(const JsonArrayStreamParser&) = delete;
  JsonArrayStreamParser& operator=(const JsonArrayStreamParser&) = delete;

  Status write(std::string_view piece);
  // Call once no more input will come. Fails when the array is incomplete.
  Status finish();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};
