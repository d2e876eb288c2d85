/*
 * Writes JSON-RPC replies into a Response. Results use the hand-built encoder and errors use
 * record encoding. Legacy errors get HTTP 200, and the stateless ones get the status the caller
 * passes.
 */
#include "mcp/rpc_reply.h"

#include "mcp/protocol_version.h"
#include "platform/json_reply.h"

void writeResult(Response& response, const ExactUntyped* id, std::string_view result) {
  writeJSONText(response, 200, encodeResultReply(id, result));
}

void writeRPCError(Response& response, const ExactUntyped* id, std::int64_t code, std::string message,
                   std::string data) {
  RPCResponse reply;
  // A null id leaves ID empty, and kOmitEmpty then drops it from the reply.
  if (id != nullptr) reply.ID = *id;
  reply.Error = RPCError{code, std::move(message), std::move(data)};
  writeJSON(response, 200, reply);
}

void writeRPCErrorJson(Response& response, int status, const ExactUntyped* id, std::int64_t code,
                       std::string message, std::string_view data) {
  RPCErrorJsonResponse reply;
  if (id != nullptr) reply.ID = *id;
  reply.Error.Code = code;
  reply.Error.Message = std::move(message);
  // Empty data leaves Data unset, so no data member is written; `data` must stay alive until
  // writeJSON returns.
  if (!data.empty()) reply.Error.Data = RawJson{data};
  writeJSON(response, status, reply);
}

void writeUnsupportedVersion(Response& response, const ExactUntyped* id, std::string_view requested) {
  // For a request of "2024-11-05" the data is {"supported":[...],"requested":"2024-11-05"}.
  std::string data = R"({"supported":)";
  data += kSupportedVersionsJson;
  data += R"(,"requested":)";
  appendJsonString(data, requested);
  data += '}';
  writeRPCErrorJson(response, 400, id, kUnsupportedProtocolVersion, "unsupported protocol version", data);
}
