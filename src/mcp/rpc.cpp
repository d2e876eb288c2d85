#include "mcp/rpc.h"

#include <cmath>

std::optional<boost::json::value> replyID(const RPCRequest& request) {
  if (!request.ID || request.ID->is_null()) return std::nullopt;
  // The usual ids, numbers and strings, need no walk: of them only a number beyond the double
  // range is refused.
  const boost::json::value& given = *request.ID;
  if (given.is_double() && !std::isfinite(given.get_double())) return std::nullopt;
  if (!given.is_object() && !given.is_array()) return given;
  boost::json::value id;
  if (!decodeJson(*request.ID, id).ok()) return std::nullopt;
  return id;
}

namespace {

// As JsonWriter::untyped writes it; the usual ids, numbers and strings, go straight into `out`.
void appendID(std::string& out, const boost::json::value& id) {
  if (id.is_int64()) return appendJsonNumber(out, static_cast<double>(id.get_int64()));
  if (id.is_uint64()) return appendJsonNumber(out, static_cast<double>(id.get_uint64()));
  if (id.is_double()) return appendJsonNumber(out, id.get_double());
  if (id.is_string()) return appendJsonString(out, std::string_view(id.get_string().data(), id.get_string().size()));
  JsonWriter writer;
  writer.untyped(id);
  out += writer.text();
}

}  // namespace

std::string encodeResultReply(const std::optional<boost::json::value>& id, std::string_view result) {
  std::string text;
  text.reserve(result.size() + 64);  // room for the envelope and the reply's final newline
  text += R"({"jsonrpc":"2.0")";
  if (id) {
    text += R"(,"id":)";
    appendID(text, *id);
  }
  text += R"(,"result":)";
  text += result;
  text += '}';
  return text;
}
