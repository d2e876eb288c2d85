#include "platform/json_decode.h"

#include "platform/json_record_handler.h"

namespace json = boost::json;

namespace json_detail {

namespace {

// Hands a document tree to the handler as the parser would have handed its text.
void walk(const json::value& v, RecordHandler& h, json::error_code& ec) {
  switch (v.kind()) {
    case json::kind::null: h.on_null(ec); return;
    case json::kind::bool_: h.on_bool(v.get_bool(), ec); return;
    case json::kind::int64: h.on_int64(v.get_int64(), {}, ec); return;
    case json::kind::uint64: h.on_uint64(v.get_uint64(), {}, ec); return;
    case json::kind::double_: h.on_double(v.get_double(), {}, ec); return;
    case json::kind::string: h.on_string(v.get_string(), v.get_string().size(), ec); return;
    case json::kind::array:
      h.on_array_begin(ec);
      for (const auto& element : v.get_array()) walk(element, h, ec);
      h.on_array_end(v.get_array().size(), ec);
      return;
    case json::kind::object:
      h.on_object_begin(ec);
      for (const auto& member : v.get_object()) {
        h.on_key(member.key(), member.key().size(), ec);
        walk(member.value(), h, ec);
      }
      h.on_object_end(v.get_object().size(), ec);
      return;
  }
}

}  // namespace

// A document decoding never stops early: every event is handled whatever came before.
Status decodeTree(const json::value& document, Slot target) {
  RecordHandler handler(target, false);
  json::error_code ec;
  walk(document, handler, ec);
  if (handler.failure) return *handler.failure;
  return {};
}

}  // namespace json_detail
