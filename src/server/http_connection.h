#pragma once
// One connection of the HTTP server, served on an event loop: its requests are read, handled and
// answered one after another until either side ends the connection. Waiting for the client holds
// no thread; a handler that blocks runs on a worker thread, and the loop writes its answer.

#include <boost/asio/ip/tcp.hpp>

#include "server/http_server.h"
#include "server/idle_connections.h"
#include "server/inflight.h"
#include "server/worker_pool.h"

// What the connections of one server share; it must outlive them.
struct ConnectionShared {
  const Router& router;
  ServerTimeouts timeouts;
  Inflight& inflight;
  WorkerPool* workers;  // for handlers that block; nullptr runs them on the loop
  const Context& halt;   // cancels every request's work when the server stops
};

// Starts serving `socket` on its own executor, whose loop keeps `idle`. The connection owns itself
// until it ends.
void startConnection(boost::asio::ip::tcp::socket socket, const ConnectionShared& shared, IdleConnections& idle);

// Serves the connected socket `fd` on the calling thread until the connection ends, then closes
// it: for tests and fuzz targets that drive one connection (a socket pair will do). Every handler
// runs on the calling thread too: there is no other connection to keep waiting.
void serveConnection(int fd, const Router& router, const ServerTimeouts& timeouts, Inflight& inflight);
