#pragma once
// The stdio bridge: MCP hosts that start servers as programs speaking newline-delimited JSON-RPC
// on standard input and output reach the HTTP endpoint through it. Each line read is POSTed to
// the endpoint as one message; each JSON reply becomes one line to write.

#include <optional>
#include <string>
#include <string_view>

#include "platform/http_client.h"

struct BridgeConfig {
  std::string url;     // the server's MCP endpoint, e.g. http://127.0.0.1:3100/mcp
  std::string apiKey;  // sent as "Authorization: Bearer <key>"; empty: no Authorization header
};

// The JSON-RPC error code of replies the bridge makes up itself when the endpoint could not
// answer the message (in the range JSON-RPC leaves to implementations).
inline constexpr int kBridgeErrorCode = -32000;
// A reply body beyond this size is refused rather than held in memory.
inline constexpr std::size_t kMaxReplyBytes = 16 * 1024 * 1024;

struct Forwarded {
  std::optional<std::string> reply;  // the line to write, without its line feed
  std::string failure;               // why the endpoint gave no JSON reply; "" when it did
};

// Forwards one message. The reply is
// - the endpoint's JSON reply, on one line;
// - nothing for an acknowledged notification (202), an empty line or an empty reply;
// - when the request failed or the endpoint answered no JSON (an HTTP error, another body), a
//   JSON-RPC error reply carrying the message's id and the failure, or nothing when the message
//   has no id.
Forwarded forwardMessage(HttpClient& client, const BridgeConfig& config, std::string_view line);

// The JSON-RPC error reply for the message `line` with the given text; nothing when `line` is
// not a JSON object with a non-null "id".
std::optional<std::string> errorReplyFor(std::string_view line, const std::string& message);

// A JSON text on one line: line breaks between tokens become blanks, trailing white space goes.
// (JSON strings cannot hold a raw line break, so only white space between tokens changes.)
std::string oneLine(std::string_view json);
