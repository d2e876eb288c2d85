#pragma once
// One log line for a request that reached its route, once it is answered: method, decoded path
// (never the query, which may carry the API key) and the time since its header was read.

#include <string>
#include <string_view>

#include "platform/http_message.h"

void logRequest(const Request& request);

// The path as the log writes it: control characters (a decoded %0A, for one) as %XX, so that a
// request can never write a line of its own into the log. Everything else stays as it is.
std::string escapeControls(std::string_view path);
