/*
 * Answers requests of the stateless revision. It checks params._meta, matches the request's
 * headers against the body, requires the one stateless revision, then answers server/discover,
 * tools/list or tools/call. Errors carry JSON data and a 400 or 404 status, except invalid
 * tool-call params, which use the legacy string-data form. A tools/call is left as
 * response.blockingJob.
 */
#include "mcp/stateless.h"

#include <boost/json/value.hpp>

#include <optional>

#include "mcp/dispatch.h"
#include "mcp/protocol_version.h"
#include "mcp/rpc_reply.h"
#include "mcp/stateless_headers.h"
#include "mcp/stateless_results.h"
#include "platform/json_write.h"

namespace json = boost::json;

namespace {

// Requires a string value; metaVersion checks is_string before calling this.
std::string_view textOf(const json::value& string) {
  const json::string& text = string.get_string();
  return {text.data(), text.size()};
}

// The revision params._meta names, or why the request is not one of the stateless revision.
Result<std::string_view> metaVersion(const RequestMeta& meta) {
  // Both members are required; a value of the wrong type fails just as an absent one does.
  if (!meta.ProtocolVersion || !meta.ProtocolVersion->is_string()) {
    return makeError("params._meta must hold io.modelcontextprotocol/protocolVersion as a string");
  }
  if (!meta.ClientCapabilities || !meta.ClientCapabilities->is_object()) {
    return makeError("params._meta must hold io.modelcontextprotocol/clientCapabilities as an object");
  }
  return textOf(*meta.ProtocolVersion);
}

void answerToolCall(const McpRoute& route, Response& response, const Request& request, RPCRequest& rpc,
                    ToolCallParams params) {
  // route and request are captured by reference, so both must outlive the job; rpc and params are
  // moved in, leaving the caller's copies emptied.
  response.blockingJob = [&route, &request, rpc = std::move(rpc), params = std::move(params)](Response& answer) {
    std::string result = toolResult(route.tools, route.toolCallTimeout, *request.context, params, request.started);
    // The id is taken inside the job from the moved envelope, because replyID returns a pointer
    // into it.
    writeResult(answer, replyID(rpc), completeResult(result, false));
  };
}

void answerMethod(const McpRoute& route, Response& response, const Request& request, RPCRequest& rpc,
                  std::optional<Result<ToolCallParams>>& call) {
  const ExactUntyped* id = replyID(rpc);
  const std::string& method = rpc.Method;
  if (method == "server/discover") return writeResult(response, id, discoverResult());
  if (method == "tools/list") return writeResult(response, id, completeResult(route.tools.listResult(), true));
  // Any other method, such as "initialize", gets 404, with the method name as a JSON string for
  // data.
  if (method != "tools/call") {
    std::string data;
    appendJsonString(data, method);
    return writeRPCErrorJson(response, 404, id, kMethodNotFound, "method not found", data);
  }
  // call is set whenever the method is tools/call, so dereferencing it here is valid.
  if (!call->ok()) return writeRPCError(response, id, kInvalidParams, "invalid params", call->error().text);
  answerToolCall(route, response, request, rpc, std::move(call->value()));
}

std::string quoted(std::string_view text) {
  std::string data;
  appendJsonString(data, text);
  return data;
}

}  // namespace

// Either signal suffices: the header naming 2026-07-28, or any _meta protocolVersion, even one of
// the wrong type or another revision, which answerStateless then rejects.
bool wantsStatelessRevision(const DecodedMessage& message, std::string_view headerVersion) {
  return headerVersion == kStatelessRevision || message.params.Meta.ProtocolVersion.has_value();
}

// The checks run in the revision's order: the _meta, the headers against the body, the revision,
// then the method.
void answerStateless(const McpRoute& route, Response& response, const Request& request, DecodedMessage& message) {
  RPCRequest& rpc = message.envelope;
  const ExactUntyped* id = replyID(rpc);
  Result<std::string_view> version = metaVersion(message.params.Meta);
  if (!version) return writeRPCErrorJson(response, 400, id, kInvalidParams, "invalid params", quoted(version.error().text));
  std::optional<Result<ToolCallParams>> call;
  // Tool-call params are decoded before the header check, which is given the tool's name; a failed
  // decode passes no name.
  if (rpc.Method == "tools/call") call = toolCallParams(message, request.body);
  const std::string* toolName = call && call->ok() ? &call->value().Name : nullptr;
  if (Status headers = checkStatelessHeaders(request, version.value(), rpc.Method, toolName); !headers) {
    return writeRPCErrorJson(response, 400, id, kHeaderMismatch, "header mismatch", quoted(headers.error().text));
  }
  // The revision is compared only after the header check, so a _meta naming 2025-06-18 with
  // matching headers gets -32022 with the supported list.
  if (version.value() != kStatelessRevision) return writeUnsupportedVersion(response, id, version.value());
  answerMethod(route, response, request, rpc, call);
}
