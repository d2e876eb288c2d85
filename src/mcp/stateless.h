#pragma once
// The stateless revision (2026-07-28) on /mcp: no handshake and no session; each request names
// the revision and the client's capabilities in params._meta and repeats its method (and a tool
// call its tool's name) in headers. Its errors carry HTTP statuses of their own (400, 404), and
// its results say they are complete, name the server and, for lists, how long they may be cached.

#include <string_view>

#include "mcp/endpoint.h"
#include "mcp/message.h"

// True when a message is one of the stateless revision: its params._meta names a protocol
// version, or `headerVersion` (the MCP-Protocol-Version header, trimmed) is that revision.
bool wantsStatelessRevision(const DecodedMessage& message, std::string_view headerVersion);

// Answers a request of the stateless revision (notifications are acknowledged before this). A
// tools/call is left as the response's blocking job, as in the legacy revisions.
void answerStateless(const McpRoute& route, Response& response, const Request& request, DecodedMessage& message);
