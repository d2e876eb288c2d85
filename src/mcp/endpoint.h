#pragma once
// "/mcp": JSON-RPC 2.0 over HTTP, one message per POST, each answered by one JSON body. No
// sessions, no event stream, no state between requests.

#include "connection/app.h"
#include "platform/http_message.h"

// True when the caller presents the API key (or none is configured): the query parameter "key",
// or the Authorization header with or without "Bearer ".
bool authMCP(const Config& cfg, const Request& request);

// False when a browser page from a foreign origin is calling: only loopback origins and the
// origin of PUBLIC_URL may. Requests without an Origin header are not affected.
bool originAllowed(const Config& cfg, const Request& request);

void mcp(App& app, Response& response, const Request& request);

// For the HTTP server, before mcp runs. From the header alone: true when mcp reads the body (an
// admitted POST); a refused caller is answered without it.
bool mcpReadsBody(const Config& cfg, const Request& request);
// With the body read: true when the message is a tools/call, whose answer waits on Basecamp.
bool mcpBlocks(const Request& request);
