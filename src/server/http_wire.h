#pragma once
// The wire side of the plain Request and Response: a header parsed by Beast turned into our
// Request, our Response turned into the bytes sent, and the rules the server applies to a header
// before any handler sees it.

#include <string>
#include <string_view>

#include "platform/http_message.h"
#include "server/request_parser.h"
#include "server/request_target.h"

// HTTP/1.1 requires exactly one Host header; HTTP/1.0 may go without.
bool hostValid(const RequestParser& parser);

// True when the client waits for "100 Continue" before it sends the body. Never for HTTP/1.0:
// such a client would take the interim answer for the final one.
bool awaitsContinue(const RequestParser& parser);

// The interim answer that invites the body.
inline constexpr std::string_view kContinue = "HTTP/1.1 100 Continue\r\n\r\n";

// The status line and header of the answer to send for `response`: its own headers in order,
// then Date, "Connection: close" unless `keepAlive`, and Content-Length. The body follows as it is.
// Written into `head`, whose earlier content goes.
void writeResponseHead(std::string& head, const Response& response, bool keepAlive);

// A whole plain-text answer the server gives itself, before or instead of a handler; the
// connection closes after it.
std::string refusal(int status, std::string_view text);
