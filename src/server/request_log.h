#pragma once
// Wraps a handler so that every request it serves writes one log line: method, decoded path
// (never the query, which may carry the API key) and the elapsed time.

#include "platform/http_message.h"

Handler logRequests(Handler next);
