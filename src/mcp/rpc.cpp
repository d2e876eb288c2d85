#include "mcp/rpc.h"

#include <cmath>

const ExactUntyped* replyID(const RPCRequest& request) {
  const ExactUntyped& id = request.ID;
  if (!id.value || id.value->is_null()) return nullptr;
  // A number read from the text is echoed as written; the other usual ids, strings, need no walk.
  if (!id.numberText.empty()) return &id;
  const boost::json::value& given = *id.value;
  if (given.is_double() && !std::isfinite(given.get_double())) return nullptr;
  if (!given.is_object() && !given.is_array()) return &id;
  boost::json::value checked;  // an object or array holding a number beyond range is refused
  if (!decodeJson(given, checked).ok()) return nullptr;
  return &id;
}

bool isResponse(const RPCRequest& request) {
  return request.Method.empty() && request.ID.value && (request.Result || request.Error);
}

namespace {

// As JsonWriter writes an ExactUntyped; the usual ids, numbers and strings, go straight into `out`.
void appendID(std::string& out, const ExactUntyped& id) {
  const boost::json::value& value = *id.value;
  if (!id.numberText.empty()) {
    out += id.numberText;
  } else if (value.is_string()) {
    appendJsonString(out, std::string_view(value.get_string().data(), value.get_string().size()));
  } else {
    JsonWriter writer;
    writer.untyped(value);
    out += writer.text();
  }
}

}  // namespace

std::string encodeResultReply(const ExactUntyped* id, std::string_view result) {
  std::string text;
  text.reserve(result.size() + 64);  // room for the envelope and the reply's final newline
  text += R"({"jsonrpc":"2.0")";
  if (id != nullptr) {
    text += R"(,"id":)";
    appendID(text, *id);
  }
  text += R"(,"result":)";
  text += result;
  text += '}';
  return text;
}
