#pragma once
// One connection of the HTTP server: its requests are read, handled and answered one after
// another on the calling thread, until either side ends the connection.

#include "platform/http_message.h"
#include "server/http_server.h"
#include "server/inflight.h"

// Serves the connection `fd` and closes it. Nothing escapes: an exception is logged.
void serveConnection(int fd, const Handler& handler, const ServerTimeouts& timeouts, Inflight& inflight);
