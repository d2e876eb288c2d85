#include "mcp/endpoint.h"

#include "mcp/dispatch.h"
#include "mcp/rpc.h"
#include "platform/ascii.h"
#include "platform/query.h"
#include "platform/secure.h"
#include "platform/unicode.h"
#include "platform/url_origin.h"
#include "platform/json_reply.h"

namespace {

constexpr std::string_view kInitializeResult =
    R"({"capabilities":{"tools":{"listChanged":false}},"protocolVersion":"2025-06-18",)"
    R"("serverInfo":{"name":"quillmere-readonly","version":"1.0.0"}})";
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

void writeRPC(Response& response, const RPCResponse& reply) { writeJSON(response, 200, reply); }

void writeRPCError(Response& response, const ExactUntyped* id, std::int64_t code, std::string message,
                   std::string data) {
  RPCResponse reply;
  if (id != nullptr) reply.ID = *id;
  reply.Error = RPCError{code, std::move(message), std::move(data)};
  writeRPC(response, reply);
}

void writeResult(Response& response, const ExactUntyped* id, std::string_view result) {
  writeJSONText(response, 200, encodeResultReply(id, result));
}

// A tools/call waits on Basecamp: its parameters are read here, on the event loop, and the call
// itself is left to a worker thread.
void answerToolCall(const McpRoute& route, Response& response, const Request& request, RPCRequest& rpc) {
  auto params = decodeToolCallParams(rpc, request.body);
  if (!params) return writeRPCError(response, replyID(rpc), kInvalidParams, "invalid params", params.error().text);
  response.blockingJob = [&route, &request, rpc = std::move(rpc), params = std::move(params.value())](Response& answer) {
    writeResult(answer, replyID(rpc),
                toolResult(route.tools, route.toolCallTimeout, *request.context, params, request.started));
  };
}

void answer(const McpRoute& route, Response& response, const Request& request, RPCRequest& rpc) {
  const ExactUntyped* id = replyID(rpc);
  const std::string& method = rpc.Method;
  if (method == "initialize") return writeResult(response, id, kInitializeResult);
  if (method == "ping") return writeResult(response, id, "{}");
  if (method == "tools/list") return writeResult(response, id, route.tools.listResult());
  // A notification (no id member at all) must not be answered: it is acknowledged with an empty
  // 202. notifications/initialized is acknowledged even when it carries an id, and so is a
  // response the client posts.
  bool notification = !rpc.ID.value.has_value() && method.starts_with("notifications/");
  if (notification || method == "notifications/initialized" || isResponse(rpc)) {
    response.status = 202;
    return;
  }
  if (method == "tools/call") return answerToolCall(route, response, request, rpc);
  writeRPCError(response, id, kMethodNotFound, "method not found", method);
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
  RPCRequest rpc;
  Status decoded = decodeJsonText(request.body, rpc);
  if (!decoded) return writeRPCError(response, nullptr, kParseError, "parse error", decoded.error().text);
  answer(route, response, request, rpc);
}
