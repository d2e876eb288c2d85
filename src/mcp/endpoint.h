#pragma once
// "/mcp": JSON-RPC 2.0 over HTTP, one message per POST (or a batch, under 2025-03-26), each
// answered by one JSON body. No sessions, no event stream, no state between requests. Speaks the
// legacy revisions 2025-03-26, 2025-06-18 and 2025-11-25 (protocol_version.h) and the stateless
// 2026-07-28 (stateless.h), chosen per request.

#include <chrono>
#include <string>

#include "mcp/tool_table.h"
#include "platform/http_message.h"

// Who may call /mcp.
struct McpAdmission {
  std::string key;        // the server's key; "" admits every caller on this machine
  std::string publicURL;  // its origin may call, besides loopback ones
};

// What /mcp answers with. `tools` must outlive the route.
struct McpRoute {
  McpAdmission admission;
  const ToolTable& tools;
  std::chrono::milliseconds toolCallTimeout;
};

// True when the caller presents the API key (or none is configured): the query parameter "key",
// or the Authorization header with or without "Bearer ".
bool authMCP(const McpAdmission& admission, const Request& request);

// False when a browser page from a foreign origin is calling: only loopback origins and the
// origin of PUBLIC_URL may. Requests without an Origin header are not affected.
bool originAllowed(const McpAdmission& admission, const Request& request);

// The admission of "/mcp", from the header alone, before mcp runs: a foreign origin is answered
// 403 and a caller without the key 401, without their body ever being read.
bool mcpAdmit(const McpAdmission& admission, Response& response, const Request& request);
// From the header of an admitted request: true when mcp reads the body (a POST).
bool mcpReadsBody(const Request& request);

// Answers an admitted request. The body is decoded once (a tools/call's parameters once more, from
// its text); a tools/call, which waits on Basecamp, is left as the response's blocking job, and so
// is a batch.
void mcp(const McpRoute& route, Response& response, const Request& request);
