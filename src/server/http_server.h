#pragma once
// A plain HTTP/1.1 server on 127.0.0.1, on event loops: a few I/O threads (one per core) read,
// write and time out every connection, so an idle connection holds no thread. Handlers run on
// the loop; the blocking jobs they leave (work that waits on other servers) run on worker threads.
// The requests of one connection are served one after another, different connections in parallel.

#include <chrono>
#include <string>

#include "platform/result.h"
#include "server/router.h"
#include "server/worker_pool.h"

struct ServerTimeouts {
  std::chrono::milliseconds header{std::chrono::seconds(10)};   // reading the request header
  std::chrono::milliseconds request{std::chrono::seconds(60)};  // the whole request, body included
  std::chrono::milliseconds write{std::chrono::seconds(120)};   // from the end of the header
  std::chrono::milliseconds idle{std::chrono::seconds(120)};    // between kept-alive requests
  std::chrono::milliseconds stop{std::chrono::seconds(5)};      // for requests in flight at a stop, then cancelled
};

// Opens the listener on "127.0.0.1:<port>". The file descriptor is returned on success.
Result<int> listenLoopback(const std::string& port);

// Serves connections from `listener` until accepting fails for good (that error is returned), or
// until `stopFd` (when not -1) becomes readable. Then it stops accepting (the listener is shut
// down, new connections are refused), lets the requests in flight finish for up to
// `timeouts.stop`, cancels those still running, waits for their threads and returns success.
// Connections still open are closed. `listener` stays open; `router` must outlive the serving.
// Handlers that block run on a pool of worker threads bounded by `workers`; a request that finds
// no room there is answered 503 at once.
Status serve(int listener, const Router& router, const ServerTimeouts& timeouts = {}, int stopFd = -1,
             WorkerPool::Limits workers = WorkerPool::kDefaultLimits);
