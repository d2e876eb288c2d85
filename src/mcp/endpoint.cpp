#include "mcp/endpoint.h"

#include "mcp/batch.h"
#include "mcp/dispatch.h"
#include "mcp/message.h"
#include "mcp/protocol_version.h"
#include "mcp/rpc.h"
#include "mcp/rpc_reply.h"
#include "mcp/stateless.h"
#include "mcp/stateless_headers.h"
#include "platform/ascii.h"
#include "platform/query.h"
#include "platform/secure.h"
#include "platform/unicode.h"
#include "platform/url_origin.h"
#include "platform/json_reply.h"

namespace {

constexpr std::string_view kInitializeResultStart =
    R"({"capabilities":{"tools":{"listChanged":false}},"protocolVersion":")";
constexpr std::string_view kInitializeResultEnd =
    R"(","serverInfo":{"name":"quillmere-readonly","version":"1.0.0"}})";
constexpr std::string_view kDescription =
    R"({"endpoint":"/mcp","name":"quillmere-readonly","transport":"streamable-http"})";

bool acceptsEventStream(const Request& request) {
  for (const auto& [name, value] : request.headers) {
    if (!equalsIgnoringCase(name, "accept")) continue;
    std::string_view rest = value;
    while (!rest.empty()) {
      std::size_t comma = rest.find(',');
      std::string_view range = rest.substr(0, comma);
      rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
      range = trimSpace(range.substr(0, range.find(';')));
      if (equalsIgnoringCase(range, "text/event-stream")) return true;
    }
  }
  return false;
}

// The client's revision when the server speaks it, else the newest legacy one: a version that is
// not a string, or params that are not an object, ask for none.
std::string initializeResult(const RPCParams& params) {
  std::string_view asked;
  if (params.ProtocolVersion && params.ProtocolVersion->is_string()) {
    const boost::json::string& version = params.ProtocolVersion->get_string();
    asked = std::string_view(version.data(), version.size());
  }
  std::string result(kInitializeResultStart);
  result += negotiateLegacyRevision(asked);
  result += kInitializeResultEnd;
  return result;
}

// Acknowledged with an empty 202 in every revision, before any check of headers or _meta: a
// notification (no id member at all), notifications/initialized even when it carries an id, and
// a response the client posts.
bool acknowledged(const RPCRequest& rpc) {
  bool notification = !rpc.ID.value.has_value() && rpc.Method.starts_with("notifications/");
  return notification || rpc.Method == "notifications/initialized" || isResponse(rpc);
}

// A tools/call waits on Basecamp: its parameters are taken here, on the event loop (`text` is
// what the message was decoded from); the call itself is left to a worker thread.
void answerToolCall(const McpRoute& route, Response& response, const Request& request, DecodedMessage& message,
                    std::string_view text) {
  auto params = toolCallParams(message, text);
  RPCRequest& rpc = message.envelope;
  if (!params) return writeRPCError(response, replyID(rpc), kInvalidParams, "invalid params", params.error().text);
  response.blockingJob = [&route, &request, rpc = std::move(rpc), params = std::move(params.value())](Response& answer) {
    writeResult(answer, replyID(rpc),
                toolResult(route.tools, route.toolCallTimeout, *request.context, params, request.started));
  };
}

// The method table of the legacy revisions.
void answerLegacy(const McpRoute& route, Response& response, const Request& request, DecodedMessage& message,
                  std::string_view text) {
  const ExactUntyped* id = replyID(message.envelope);
  const std::string& method = message.envelope.Method;
  if (method == "tools/list") return writeResult(response, id, route.tools.listResult());
  if (method == "tools/call") return answerToolCall(route, response, request, message, text);
  if (method == "ping") return writeResult(response, id, "{}");
  if (method == "initialize") return writeResult(response, id, initializeResult(message.params));
  writeRPCError(response, id, kMethodNotFound, "method not found", method);
}

void answer(const McpRoute& route, Response& response, const Request& request, DecodedMessage& message) {
  if (acknowledged(message.envelope)) {
    response.status = 202;
    return;
  }
  std::string_view headerVersion = trimBlanks(request.header(kProtocolVersionHeader));
  if (wantsStatelessRevision(message, headerVersion)) return answerStateless(route, response, request, message);
  // No header: a 2025-03-26 client, which sends none.
  if (!headerVersion.empty() && !isLegacyRevision(headerVersion)) {
    return writeUnsupportedVersion(response, replyID(message.envelope), headerVersion);
  }
  answerLegacy(route, response, request, message, request.body);
}

// The reply to one message of a batch, answered as a message of the 2025-03-26 revision on its
// own would be (on this worker thread, a tool call included); nothing when it needs none.
std::optional<std::string> batchReply(const McpRoute& route, const Request& request, std::string_view text) {
  Response reply;
  Result<DecodedMessage> message = decodeMessage(text);
  if (!message) {
    writeRPCError(reply, nullptr, kParseError, "parse error", message.error().text);
  } else if (acknowledged(message.value().envelope)) {
    return std::nullopt;
  } else {
    answerLegacy(route, reply, request, message.value(), text);
  }
  if (reply.blockingJob) {
    auto job = std::move(reply.blockingJob);
    job(reply);
  }
  if (!reply.body.empty() && reply.body.back() == '\n') reply.body.pop_back();
  return std::move(reply.body);
}

// A whole batch waits on a worker thread: its tool calls run one after another, within the
// deadline of the request that carried them.
void answerBatch(const McpRoute& route, Response& response, const Request& request) {
  auto messages = splitBatch(request.body);
  if (!messages) return writeRPCError(response, nullptr, kParseError, "parse error", messages.error().text);
  if (messages.value().empty()) return writeRPCError(response, nullptr, kInvalidRequest, "invalid request", "empty batch");
  response.blockingJob = [&route, &request, messages = std::move(messages.value())](Response& answer) {
    std::string replies;
    for (std::string_view text : messages) {
      std::optional<std::string> reply = batchReply(route, request, text);
      if (!reply) continue;
      replies += replies.empty() ? '[' : ',';
      replies += *reply;
    }
    if (replies.empty()) {
      answer.status = 202;  // notifications and responses only
      return;
    }
    replies += ']';
    writeJSONText(answer, 200, std::move(replies));
  };
}

bool acceptsBatch(const Request& request) {
  std::string_view version = trimBlanks(request.header(kProtocolVersionHeader));
  return version.empty() || version == kBatchRevision;
}

struct ErrorReply {
  std::string error;
  template <class Self, class Visitor>
  static void describe(Self& self, Visitor& field) {
    field("error", self.error);
  }
};

}  // namespace

bool authMCP(const McpAdmission& admission, const Request& request) {
  if (admission.key.empty()) return true;
  std::string queryKey = firstQueryValue(request.rawQuery, "key");
  std::string_view headerKey = request.header("Authorization");
  if (headerKey.size() >= 7 && headerKey.substr(0, 7) == "Bearer ") headerKey.remove_prefix(7);
  headerKey = trimSpace(headerKey);
  // Both comparisons always run, so the time taken tells nothing about either.
  bool byQuery = constantTimeEquals(queryKey, admission.key);
  bool byHeader = constantTimeEquals(headerKey, admission.key);
  return byQuery || byHeader;
}

bool originAllowed(const McpAdmission& admission, const Request& request) {
  bool present = false;
  for (const auto& [name, value] : request.headers) {
    if (equalsIgnoringCase(name, "origin")) present = true;
  }
  if (!present) return true;
  auto origin = originOf(request.header("Origin"));
  if (!origin) return false;
  if (isLoopback(*origin)) return true;
  auto own = originOf(admission.publicURL);
  return own && *own == *origin;
}

bool mcpAdmit(const McpAdmission& admission, Response& response, const Request& request) {
  if (!originAllowed(admission, request)) {
    writeJSON(response, 403, ErrorReply{"forbidden origin"});
    return false;
  }
  if (!authMCP(admission, request)) {
    writeJSON(response, 401, ErrorReply{"unauthorized"});
    return false;
  }
  return true;
}

bool mcpReadsBody(const Request& request) { return request.method == "POST"; }

void mcp(const McpRoute& route, Response& response, const Request& request) {
  if (request.method == "GET") {
    response.setHeader("Allow", "POST");
    if (acceptsEventStream(request)) {
      response.status = 405;  // no event stream here; a client asking for one should not retry
      return;
    }
    return writeJSONText(response, 200, kDescription);
  }
  if (request.method != "POST") {
    response.status = 405;
    return;
  }
  if (request.bodyError) return writeRPCError(response, nullptr, kParseError, "read error", request.bodyError->text);
  Result<DecodedMessage> message = decodeMessage(request.body);
  if (!message && looksLikeBatch(request.body) && acceptsBatch(request)) return answerBatch(route, response, request);
  if (!message) return writeRPCError(response, nullptr, kParseError, "parse error", message.error().text);
  answer(route, response, request, message.value());
}
