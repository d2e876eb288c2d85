#include "mcp/endpoint.h"

#include "mcp/catalogue.h"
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

void answer(App& app, Response& response, const Request& request, const RPCRequest& rpc, std::string_view body) {
  const ExactUntyped* id = replyID(rpc);
  const std::string& method = rpc.Method;
  if (method == "initialize") return writeResult(response, id, kInitializeResult);
  if (method == "ping") return writeResult(response, id, "{}");
  if (method == "tools/list") return writeResult(response, id, toolsListResult());
  // A notification (no id member at all) must not be answered: it is acknowledged with an empty
  // 202. notifications/initialized is acknowledged even when it carries an id, and so is a
  // response the client posts.
  bool notification = !rpc.ID.value.has_value() && method.starts_with("notifications/");
  if (notification || method == "notifications/initialized" || isResponse(rpc)) {
    response.status = 202;
    return;
  }
  if (method == "tools/call") {
    auto params = decodeToolCallParams(rpc, body);
    if (!params) return writeRPCError(response, id, kInvalidParams, "invalid params", params.error().text);
    return writeResult(response, id, toolResult(app, *request.context, params.value(), request.started));
  }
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

bool authMCP(const Config& cfg, const Request& request) {
  if (cfg.MCPKey.empty()) return true;
  std::string queryKey = firstQueryValue(request.rawQuery, "key");
  std::string_view headerKey = request.header("Authorization");
  if (headerKey.size() >= 7 && headerKey.substr(0, 7) == "Bearer ") headerKey.remove_prefix(7);
  headerKey = trimSpace(headerKey);
  // Both comparisons always run, so the time taken tells nothing about either.
  bool byQuery = constantTimeEquals(queryKey, cfg.MCPKey);
  bool byHeader = constantTimeEquals(headerKey, cfg.MCPKey);
  return byQuery || byHeader;
}

bool originAllowed(const Config& cfg, const Request& request) {
  bool present = false;
  for (const auto& [name, value] : request.headers) {
    if (equalsIgnoringCase(name, "origin")) present = true;
  }
  if (!present) return true;
  auto origin = originOf(request.header("Origin"));
  if (!origin) return false;
  if (isLoopback(*origin)) return true;
  auto own = originOf(cfg.PublicURL);
  return own && *own == *origin;
}

void mcp(App& app, Response& response, const Request& request) {
  if (!originAllowed(app.cfg, request)) return writeJSON(response, 403, ErrorReply{"forbidden origin"});
  if (!authMCP(app.cfg, request)) return writeJSON(response, 401, ErrorReply{"unauthorized"});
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
  // Only an admitted caller gets here: the body is read (and 100 Continue sent) from now on.
  if (request.bodyError) return writeRPCError(response, nullptr, kParseError, "read error", request.bodyError->text);
  RPCRequest rpc;
  Status decoded = decodeJsonText(request.body, rpc);
  if (!decoded) return writeRPCError(response, nullptr, kParseError, "parse error", decoded.error().text);
  answer(app, response, request, rpc, request.body);
}

bool mcpReadsBody(const Config& cfg, const Request& request) {
  return request.method == "POST" && originAllowed(cfg, request) && authMCP(cfg, request);
}

bool mcpBlocks(const Request& request) {
  const std::string& body = request.body;
  // Without an escape the method's name stands in the text as it is: most messages are told
  // apart without decoding them.
  if (body.find('\\') == std::string::npos && body.find("tools/call") == std::string::npos) return false;
  RPCRequest rpc;
  return decodeJsonText(body, rpc).ok() && rpc.Method == "tools/call";
}
