#include "mcp/dispatch.h"

#include "mcp/tool_table.h"
#include "platform/json_write.h"
#include "platform/quote.h"

namespace {

struct ToolResult {
  std::vector<TextContent> Content;
  bool IsError = false;

  template <class Self, class Visitor>
  static void describe(Self& self, Visitor& field) {
    field("content", self.Content);
    field("isError", self.IsError);
  }
};

}  // namespace

Result<ToolCallParams> decodeToolCallParams(const RPCRequest& request) {
  if (!request.Params) return makeError("JSON: params are missing");
  ToolCallParams params;
  if (Status decoded = decodeJson(*request.Params, params); !decoded) return decoded.error();
  return params;
}

Result<std::string> callTool(App& app, const Context& context, const std::string& name,
                             const boost::json::object& arguments) {
  for (const auto& tool : toolTable()) {
    if (tool.name == name && tool.run) return tool.run(app, context, ToolArguments(arguments, tool.arguments));
  }
  return makeError("unknown tool " + quote(name));
}

std::string toolResult(App& app, const Context& context, const ToolCallParams& params) {
  auto text = callTool(app, context, params.Name, params.Arguments);
  ToolResult result;
  if (text) {
    result.Content.push_back({"text", std::move(text.value())});
  } else {
    result.Content.push_back({"text", "Error: " + text.error().text});
    result.IsError = true;
  }
  return encodeJson(result);
}
