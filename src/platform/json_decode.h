#pragma once
// Decoding JSON into records (see json_record.h for how a record declares its fields), by the
// rules of json_record_stream.h: members applied one by one, in order; keys exact, else without
// regard to case; unknown keys ignored; absent keys and null leave fields as they were; a wrong
// type is an error that does not stop the other fields from being filled.

#include <boost/json/value.hpp>

#include <string_view>
#include <utility>

#include "platform/json_parse.h"
#include "platform/json_record.h"
#include "platform/json_record_stream.h"
#include "platform/result.h"

namespace json_detail {

Status decodeTree(const boost::json::value& document, Slot target);

}  // namespace json_detail

// Decodes a parsed document (or a part of one, such as an untyped field) into `target`. A
// document tree holds only the last of repeated keys: to apply every member, decode the text.
template <class T>
Status decodeJson(const boost::json::value& document, T& target) {
  return json_detail::decodeTree(document, json_detail::slotFor(target));
}

// Decodes `text`, exactly one JSON value, into `target`. A text that is not well-formed JSON
// leaves `target` unchanged; a wrong type leaves it with the other fields filled.
template <class T>
Status decodeJsonText(std::string_view text, T& target) {
  T decoded = target;
  bool malformed = false;
  Status decoding = json_detail::decodeWholeText(text, json_detail::slotFor(decoded), malformed);
  if (!malformed) target = std::move(decoded);
  return decoding;
}
