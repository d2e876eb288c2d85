/*
 * Supports tools/call. decodeToolCallParams reads the parameters again from the original message
 * text. toolResult runs the named tool under a deadline and encodes its text or its error as a
 * tool result. A failing tool yields a tool result with isError true and an "Error: " prefix, not
 * a JSON-RPC error.
 */
#include "mcp/dispatch.h"

#include "platform/duration.h"
#include "platform/json_write.h"

namespace {

// isError is always encoded, false on success.
struct ToolResult {
  std::vector<TextContent> Content;
  bool IsError = false;

  template <class Self, class Visitor>
  static void describe(Self& self, Visitor& field) {
    field("content", self.Content);
    field("isError", self.IsError);
  }
};

// The one member of a tools/call message that dispatch reads.
struct ToolCallMessage {
  ToolCallParams Params;

  template <class Self, class Visitor>
  static void describe(Self& self, Visitor& field) {
    field("params", self.Params);
  }
};

// A call cut at its deadline: whatever stopped it (a cancelled request, most often), the reason
// the client needs is the time.
Error timedOut(std::chrono::milliseconds timeout) {
  return makeError("Basecamp did not answer within " + formatDuration(timeout) + "; try a smaller request");
}

}  // namespace

Result<ToolCallParams> decodeToolCallParams(const RPCRequest& request, std::string_view message) {
  if (!request.Params) return makeError("JSON: params are missing");
  ToolCallMessage call;
  // The whole message is decoded again, but only its params member is read.
  if (Status decoded = decodeJsonText(message, call); !decoded) return decoded.error();
  return std::move(call.Params);
}

std::string toolResult(const ToolTable& tools, std::chrono::milliseconds timeout, const Context& context,
                       const ToolCallParams& params, std::chrono::steady_clock::time_point started) {
  // A default-constructed time point means the arrival time is unset, so timing starts now.
  if (started == std::chrono::steady_clock::time_point{}) started = std::chrono::steady_clock::now();
  // The deadline runs from arrival, so time spent waiting counts. A request that arrived 2 s ago
  // with a 30 s timeout has 28 s left.
  DeadlineContext bounded(context, started + timeout);
  auto text = tools.call(bounded, params.Name, params.Arguments);
  // Only a failure after the deadline is replaced with the timeout message; a result that succeeds
  // late is kept.
  if (!text && bounded.expired()) text = timedOut(timeout);
  ToolResult result;
  if (text) {
    result.Content.push_back({"text", std::move(text.value())});
  } else {
    result.Content.push_back({"text", "Error: " + text.error().text});
    result.IsError = true;
  }
  return encodeJson(result);
}
