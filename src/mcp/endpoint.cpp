#include "mcp/endpoint.h"

#include "mcp/batch.h"
#include "mcp/dispatch.h"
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

struct InitializeParams {
  std::string ProtocolVersion;

  template <class Self, class Visitor>
  static void describe(Self& self, Visitor& field) {
    field("protocolVersion", self.ProtocolVersion);
  }
};

// The client's revision when the server speaks it, else the newest legacy one: a version of the
// wrong type, or params that are not an object, ask for none.
std::string initializeResult(const RPCRequest& rpc) {
  InitializeParams params;
  if (rpc.Params) (void)decodeJson(*rpc.Params, params);
  std::string result(kInitializeResultStart);
  result += negotiateLegacyRevision(params.ProtocolVersion);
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

// A tools/call waits on Basecamp: its parameters are read here, on the event loop, from
// `message`, the text the request was decoded from; the call itself is left to a worker thread.
void answerToolCall(const McpRoute& route, Response& response, const Request& request, RPCRequest& rpc,
                    std::string_view message) {
  auto params = decodeToolCallParams(rpc, message);
  if (!params) return writeRPCError(response, replyID(rpc), kInvalidParams, "invalid params", params.error().text);
  response.blockingJob = [&route, &request, rpc = std::move(rpc), params = std::move(params.value())](Response& answer) {
    writeResult(answer, replyID(rpc),
                toolResult(route.tools, route.toolCallTimeout, *request.context, params, request.started));
  };
}

// The method table of the legacy revisions.
void answerLegacy(const McpRoute& route, Response& response, const Request& request, RPCRequest& rpc,
                  std::string_view message) {
  const ExactUntyped* id = replyID(rpc);
  const std::string& method = rpc.Method;
  if (method == "tools/list") return writeResult(response, id, route.tools.listResult());
  if (method == "tools/call") return answerToolCall(route, response, request, rpc, message);
  if (method == "ping") return writeResult(response, id, "{}");
  if (method == "initialize") return writeResult(response, id, initializeResult(rpc));
  writeRPCError(response, id, kMethodNotFound, "method not found", method);
}

void answer(const McpRoute& route, Response& response, const Request& request, RPCRequest& rpc) {
  if (acknowledged(rpc)) {
    response.status = 202;
    return;
  }
  std::string_view headerVersion = trimBlanks(request.header(kProtocolVersionHeader));
  if (wantsStatelessRevision(rpc, headerVersion)) return answerStateless(route, response, request, rpc);
  // No header: a 2025-03-26 client, which sends none.
  if (!headerVersion.empty() && !isLegacyRevision(headerVersion)) {
    return writeUnsupportedVersion(response, replyID(rpc), headerVersion);
  }
  answerLegacy(route, response, request, rpc, request.body);
}

// The reply to one message of a batch, answered as a message of the 2025-03-26 revision on its
// own would be (on this worker thread, a tool call included); nothing when it needs none.
std::optional<std::string> batchReply(const McpRoute& route, const Request& request, std::string_view message) {
  Response reply;
  RPCRequest rpc;
  if (Status decoded = decodeJsonText(message, rpc); !decoded) {
    writeRPCError(reply, nullptr, kParseError, "parse error", decoded.error().text);
  } else if (acknowledged(rpc)) {
    return std::nullopt;
  } else {
    answerLegacy(route, reply, request, rpc, message);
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
    for (std::string_view message : messages) {
      std::optional<std::string> reply = batchReply(route, request, message);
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
  RPCRequest rpc;
  Status decoded = decodeJsonText(request.body, rpc);
  if (!decoded && looksLikeBatch(request.body) && acceptsBatch(request)) return answerBatch(route, response, request);
  if (!decoded) return writeRPCError(response, nullptr, kParseError, "parse error", decoded.error().text);
  answer(route, response, request, rpc);
}
