#include "stdio_bridge/host_message.h"

#include <cstdint>

#include "platform/json_record_stream.h"
#include "platform/json_write.h"

namespace {

struct RequestMeta {
  std::optional<boost::json::value> protocolVersion;

  template <class Self, class Visitor>
  static void describe(Self& self, Visitor& field) {
    field("io.modelcontextprotocol/protocolVersion", self.protocolVersion);
  }
};

// The members of params the bridge reads: a cancellation's request id, and what the stateless
// revision's headers repeat.
struct MessageParams {
  ExactUntyped requestId;
  std::optional<boost::json::value> name;
  RequestMeta meta;

  template <class Self, class Visitor>
  static void describe(Self& self, Visitor& field) {
    field("requestId", self.requestId);
    field("name", self.name);
    field("_meta", self.meta);
  }
};

struct MessageFields {
  ExactUntyped id;
  std::string method;
  MessageParams params;  // other members of params are passed over
  std::optional<boost::json::value> result;
  std::optional<boost::json::value> error;

  template <class Self, class Visitor>
  static void describe(Self& self, Visitor& field) {
    field("id", self.id);
    field("method", self.method);
    field("params", self.params);
    field("result", self.result);
    field("error", self.error);
  }
};

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::string_view textOf(const boost::json::value& string) {
  const boost::json::string& text = string.get_string();
  return {text.data(), text.size()};
}

// Printable ASCII without blanks at its ends: a header value that stands for itself.
bool isPlainHeaderValue(std::string_view text) {
  if (text.empty() || text.front() == ' ' || text.back() == ' ') return false;
  for (char c : text) {
    if (c < 0x20 || c >= 0x7F) return false;
  }
  return true;
}

std::string encodeBase64(std::string_view bytes) {
  constexpr std::string_view kDigits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    std::uint32_t group = static_cast<unsigned char>(bytes[i]) << 16;
    if (i + 1 < bytes.size()) group |= static_cast<unsigned char>(bytes[i + 1]) << 8;
    if (i + 2 < bytes.size()) group |= static_cast<unsigned char>(bytes[i + 2]);
    out += kDigits[(group >> 18) & 63];
    out += kDigits[(group >> 12) & 63];
    out += i + 1 < bytes.size() ? kDigits[(group >> 6) & 63] : '=';
    out += i + 2 < bytes.size() ? kDigits[group & 63] : '=';
  }
  return out;
}

// A tool's name travels base64-encoded, in the form the stateless revision defines, when it
// cannot stand for itself (or would read as that form).
std::string nameHeaderValue(std::string_view name) {
  if (isPlainHeaderValue(name) && !name.starts_with("=?")) return std::string(name);
  return "=?base64?" + encodeBase64(name) + "?=";
}

// The stateless revision's headers for a message whose params._meta names its revision.
// A version or method that cannot be a header value is left out, and the server says so.
std::vector<std::pair<std::string, std::string>> revisionHeadersOf(const MessageFields& fields) {
  const std::optional<boost::json::value>& version = fields.params.meta.protocolVersion;
  if (!version || !version->is_string()) return {};
  std::vector<std::pair<std::string, std::string>> headers;
  if (isPlainHeaderValue(textOf(*version))) headers.emplace_back("MCP-Protocol-Version", textOf(*version));
  if (isPlainHeaderValue(fields.method)) headers.emplace_back("Mcp-Method", fields.method);
  const std::optional<boost::json::value>& name = fields.params.name;
  if (fields.method == "tools/call" && name && name->is_string()) {
    headers.emplace_back("Mcp-Name", nameHeaderValue(textOf(*name)));
  }
  return headers;
}

HostMessage classify(const MessageFields& fields) {
  HostMessage message;
  if (!fields.id.value) {
    message.kind = HostMessage::Kind::kNotification;
  } else if (fields.method.empty() && (fields.result || fields.error)) {
    message.kind = HostMessage::Kind::kResponse;
  } else {
    message.idJson = encodeJson(fields.id);
  }
  const ExactUntyped& cancelled = fields.params.requestId;
  if (fields.method == "notifications/cancelled" && cancelled.value && !cancelled.value->is_null()) {
    message.cancels = encodeJson(cancelled);
  }
  if (message.kind == HostMessage::Kind::kRequest) message.revisionHeaders = revisionHeadersOf(fields);
  return message;
}

}  // namespace

struct HostMessageReader::Impl {
  MessageFields fields;
  RecordDecoder decoder{fields, JsonInput::kExact};
  bool begun = false;     // a byte other than white space was seen
  bool isObject = false;  // and it was "{"
};

HostMessageReader::HostMessageReader() : impl_(std::make_unique<Impl>()) {}
HostMessageReader::~HostMessageReader() = default;

void HostMessageReader::write(std::string_view piece) {
  if (!impl_->begun) {
    std::size_t first = 0;
    while (first < piece.size() && isBlank(piece[first])) ++first;
    if (first < piece.size()) {
      impl_->begun = true;
      impl_->isObject = piece[first] == '{';
    }
  }
  (void)impl_->decoder.write(piece);  // a malformed text is noticed by finish()
}

HostMessage HostMessageReader::finish() {
  (void)impl_->decoder.finish();
  if (impl_->decoder.malformed() || !impl_->isObject) return HostMessage{};
  return classify(impl_->fields);
}

HostMessage readHostMessage(std::string_view line) {
  HostMessageReader reader;
  reader.write(line);
  return reader.finish();
}
