#pragma once
// A plain HTTP/1.1 server on 127.0.0.1, one thread per connection. The requests of one connection
// are served one after another, different connections in parallel.

#include <chrono>
#include <string>

#include "platform/result.h"
#include "platform/http_message.h"

struct ServerTimeouts {
  std::chrono::milliseconds header{std::chrono::seconds(10)};   // reading the request header
  std::chrono::milliseconds request{std::chrono::seconds(60)};  // the whole request, body included
  std::chrono::milliseconds write{std::chrono::seconds(120)};   // from the end of the header
  std::chrono::milliseconds idle{std::chrono::seconds(120)};    // between kept-alive requests
  std::chrono::milliseconds stop{std::chrono::seconds(5)};      // for requests in flight at a stop
};

// Opens the listener on "127.0.0.1:<port>". The file descriptor is returned on success.
Result<int> listenLoopback(const std::string& port);

// Serves connections from `listener` until accepting fails for good (that error is returned), or
// until `stopFd` (when not -1) becomes readable. Then it stops accepting (the listener is shut
// down, new connections are refused), lets the requests in flight finish for up to
// `timeouts.stop` and returns success. Connections still open at that point are left to the
// caller's exit.
Status serve(int listener, const Handler& handler, const ServerTimeouts& timeouts = {}, int stopFd = -1);
