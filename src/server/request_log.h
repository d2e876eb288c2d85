#pragma once
// Wraps a handler so that every request it serves writes one log line: method, decoded path
// (never the query, which may carry the API key) and the elapsed time, reading the body included.

#include <string>
#include <string_view>

#include "platform/http_message.h"

Handler logRequests(Handler next);

// The path as the log writes it: control characters (a decoded %0A, for one) as %XX, so that a
// request can never write a line of its own into the log. Everything else stays as it is.
std::string escapeControls(std::string_view path);
