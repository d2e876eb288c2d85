#pragma once
// tools/call: decodes the call's parameters, picks the tool by its exact name, reads the
// arguments with their defaults, runs the report and wraps its text or error in a tool result.

#include <boost/json/object.hpp>

#include <chrono>
#include <string>

#include "mcp/rpc.h"
#include "mcp/tool_table.h"
#include "platform/context.h"

struct ToolCallParams {
  std::string Name;
  boost::json::object Arguments;  // empty when absent or null

  template <class Self, class Visitor>
  static void describe(Self& self, Visitor& field) {
    field("name", self.Name);
    field("arguments", self.Arguments);
  }
};

struct TextContent {
  std::string Type = "text";
  std::string Text;

  template <class Self, class Visitor>
  static void describe(Self& self, Visitor& field) {
    field("type", self.Type);
    field("text", self.Text);
  }
};

// Fails when params is absent, not an object, or holds a name or arguments of the wrong type.
// `message` is the text the request was decoded from: the parameters are decoded from it member
// by member, so a repeated key inside them follows the rule of every other record.
Result<ToolCallParams> decodeToolCallParams(const RPCRequest& request, std::string_view message);

// The encoded tool result ({"content":[...],"isError":...}) for a call whose request arrived at
// `started` (unset: now). A call still running `timeout` after that is cut short: what it has in
// flight is cancelled, and its result is an error saying so, sent while clients still wait.
std::string toolResult(const ToolTable& tools, std::chrono::milliseconds timeout, const Context& context,
                       const ToolCallParams& params, std::chrono::steady_clock::time_point started = {});
