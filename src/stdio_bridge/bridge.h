#pragma once
// The stdio bridge: MCP hosts that start servers as programs speaking newline-delimited JSON-RPC
// on standard input and output reach the HTTP endpoint through it. Each line read is POSTed to
// the endpoint as one message; each JSON reply becomes one line to write.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "platform/context.h"
#include "platform/http_client.h"
#include "stdio_bridge/bridge_config.h"
#include "stdio_bridge/host_message.h"

// The JSON-RPC error code of replies the bridge makes up itself when the endpoint could not
// answer the message (in the range JSON-RPC leaves to implementations).
inline constexpr int kBridgeErrorCode = -32000;
// A reply body beyond this size is refused rather than held in memory.
inline constexpr std::size_t kMaxReplyBytes = 16 * 1024 * 1024;
// The most of a message the server reads; it would cut a longer one and answer without its id,
// so the bridge refuses such a message itself.
inline constexpr std::size_t kMaxMessageBytes = 2 * 1024 * 1024;

struct Forwarded {
  std::optional<std::string> reply;  // the line to write, without its line feed
  std::string failure;               // why the endpoint gave no usable reply, secrets hidden; "" when it did
};

// Forwards one message (`line`, read as `message`), cancelled with `context`. The reply is
// - the endpoint's JSON reply, on one line;
// - nothing for a notification or a response the endpoint acknowledged (202);
// - when the request failed, or a request got no JSON reply (an HTTP error, an empty or other
//   body, a 202), a JSON-RPC error reply with the request's id; a notification or response gets
//   none, but the failure is reported.
Forwarded forwardMessage(HttpClient& client, const BridgeConfig& config, const Context& context,
                         std::string_view line, const HostMessage& message);

// A message that is not forwarded: the error reply for a request, the failure either way.
Forwarded refuseMessage(const BridgeConfig& config, const HostMessage& message, std::string_view failure);

// The JSON-RPC error reply with the id `idJson` (JSON text) and the given text.
std::string errorReply(std::string_view idJson, std::string_view message);

// A JSON text on one line: line breaks between tokens become blanks, trailing white space goes.
// (JSON strings cannot hold a raw line break, so only white space between tokens changes.)
std::string oneLine(std::string_view json);
