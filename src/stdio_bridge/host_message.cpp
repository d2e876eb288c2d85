#include "stdio_bridge/host_message.h"

#include "platform/json_record_stream.h"
#include "platform/json_write.h"

namespace {

struct CancelledParams {
  ExactUntyped requestId;

  template <class Self, class Visitor>
  static void describe(Self& self, Visitor& field) {
    field("requestId", self.requestId);
  }
};

struct MessageFields {
  ExactUntyped id;
  std::string method;
  CancelledParams params;  // only a cancellation's are read; other members of params are passed over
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
