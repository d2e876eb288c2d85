#pragma once
// A POSTed JSON-RPC message, decoded in one pass over its text: the envelope, and the members of
// params that some method reads (a tool call's name and arguments, the stateless revision's _meta,
// initialize's protocolVersion).
//
// Which values of the wrong type matter depends on the method, which may come after params: such
// a value in the envelope is a parse error, in a tool call's name or arguments invalid params, and
// elsewhere in params nothing. So the one pass settles the message only when it meets no wrong
// type; otherwise the envelope is decoded again on its own and params read from its tree, their
// wrong types ignored. The usual message, a correct one, is read once.

#include <boost/json/object.hpp>
#include <boost/json/value.hpp>

#include <optional>
#include <string>
#include <string_view>

#include "mcp/dispatch.h"
#include "mcp/rpc.h"
#include "platform/result.h"

// params._meta as the stateless revision fills it; raw, so any value is taken.
struct RequestMeta {
  std::optional<boost::json::value> ProtocolVersion;
  std::optional<boost::json::value> ClientCapabilities;

  template <class Self, class Visitor>
  static void describe(Self& self, Visitor& field) {
    field("io.modelcontextprotocol/protocolVersion", self.ProtocolVersion);
    field("io.modelcontextprotocol/clientCapabilities", self.ClientCapabilities);
  }
};

struct RPCParams {
  std::string Name;
  boost::json::object Arguments;
  RequestMeta Meta;
  std::optional<boost::json::value> ProtocolVersion;  // initialize's; raw, as only a string counts

  template <class Self, class Visitor>
  static void describe(Self& self, Visitor& field) {
    field("name", self.Name);
    field("arguments", self.Arguments);
    field("_meta", self.Meta);
    field("protocolVersion", self.ProtocolVersion);
  }
};

struct DecodedMessage {
  RPCRequest envelope;  // its Params is set only when the one pass did not settle the message
  RPCParams params;
  bool onePass = false;  // params were read with the envelope, without a wrong type

  // The one pass: the envelope's members as RPCRequest has them, params as RPCParams.
  template <class Self, class Visitor>
  static void describe(Self& self, Visitor& field) {
    field("jsonrpc", self.envelope.JSONRPC);
    field("id", self.envelope.ID);
    field("method", self.envelope.Method);
    field("params", self.params);
    field("result", self.envelope.Result);
    field("error", self.envelope.Error);
  }
};

// Fails, as a parse error, when the envelope does not decode.
Result<DecodedMessage> decodeMessage(std::string_view text);

// A tools/call's parameters, by the rules of a record decoded from `text` on its own (the text
// `message` was decoded from). Fails when params are absent, or hold a name or arguments of the
// wrong type. The one pass cannot tell absent params from null or empty ones, so a call without a
// name is read again.
Result<ToolCallParams> toolCallParams(DecodedMessage& message, std::string_view text);
