#include "mcp/stateless.h"

#include <boost/json/object.hpp>

#include <optional>

#include "mcp/dispatch.h"
#include "mcp/protocol_version.h"
#include "mcp/rpc_reply.h"
#include "mcp/stateless_headers.h"
#include "mcp/stateless_results.h"
#include "platform/json_write.h"

namespace json = boost::json;

namespace {

constexpr std::string_view kVersionKey = "io.modelcontextprotocol/protocolVersion";
constexpr std::string_view kCapabilitiesKey = "io.modelcontextprotocol/clientCapabilities";

// params._meta, when params is an object holding an object there.
const json::object* metaOf(const RPCRequest& rpc) {
  if (!rpc.Params || !rpc.Params->is_object()) return nullptr;
  const json::value* meta = rpc.Params->get_object().if_contains("_meta");
  return meta != nullptr && meta->is_object() ? &meta->get_object() : nullptr;
}

// The revision params._meta names, or why the request is not one of the stateless revision.
Result<std::string_view> metaVersion(const RPCRequest& rpc) {
  const json::object* meta = metaOf(rpc);
  const json::value* version = meta != nullptr ? meta->if_contains(kVersionKey) : nullptr;
  if (version == nullptr || !version->is_string()) {
    return makeError("params._meta must hold io.modelcontextprotocol/protocolVersion as a string");
  }
  const json::value* capabilities = meta->if_contains(kCapabilitiesKey);
  if (capabilities == nullptr || !capabilities->is_object()) {
    return makeError("params._meta must hold io.modelcontextprotocol/clientCapabilities as an object");
  }
  const json::string& text = version->get_string();
  return std::string_view(text.data(), text.size());
}

void answerToolCall(const McpRoute& route, Response& response, const Request& request, RPCRequest& rpc,
                    ToolCallParams params) {
  response.blockingJob = [&route, &request, rpc = std::move(rpc), params = std::move(params)](Response& answer) {
    std::string result = toolResult(route.tools, route.toolCallTimeout, *request.context, params, request.started);
    writeResult(answer, replyID(rpc), completeResult(result, false));
  };
}

void answerMethod(const McpRoute& route, Response& response, const Request& request, RPCRequest& rpc,
                  std::optional<Result<ToolCallParams>>& call) {
  const ExactUntyped* id = replyID(rpc);
  const std::string& method = rpc.Method;
  if (method == "server/discover") return writeResult(response, id, discoverResult());
  if (method == "tools/list") return writeResult(response, id, completeResult(route.tools.listResult(), true));
  if (method != "tools/call") {
    std::string data;
    appendJsonString(data, method);
    return writeRPCErrorJson(response, 404, id, kMethodNotFound, "method not found", data);
  }
  if (!call->ok()) return writeRPCError(response, id, kInvalidParams, "invalid params", call->error().text);
  answerToolCall(route, response, request, rpc, std::move(call->value()));
}

}  // namespace

bool wantsStatelessRevision(const RPCRequest& rpc, std::string_view headerVersion) {
  if (headerVersion == kStatelessRevision) return true;
  const json::object* meta = metaOf(rpc);
  return meta != nullptr && meta->contains(kVersionKey);
}

// The checks run in the revision's order: the _meta, the headers against the body, the revision,
// then the method.
void answerStateless(const McpRoute& route, Response& response, const Request& request, RPCRequest& rpc) {
  const ExactUntyped* id = replyID(rpc);
  auto quoted = [](std::string_view text) {
    std::string data;
    appendJsonString(data, text);
    return data;
  };
  Result<std::string_view> version = metaVersion(rpc);
  if (!version) return writeRPCErrorJson(response, 400, id, kInvalidParams, "invalid params", quoted(version.error().text));
  std::optional<Result<ToolCallParams>> call;
  if (rpc.Method == "tools/call") call = decodeToolCallParams(rpc, request.body);
  const std::string* toolName = call && call->ok() ? &call->value().Name : nullptr;
  if (Status headers = checkStatelessHeaders(request, version.value(), rpc.Method, toolName); !headers) {
    return writeRPCErrorJson(response, 400, id, kHeaderMismatch, "header mismatch", quoted(headers.error().text));
  }
  if (version.value() != kStatelessRevision) return writeUnsupportedVersion(response, id, version.value());
  answerMethod(route, response, request, rpc, call);
}
