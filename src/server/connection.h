#pragma once
// One connection of the HTTP server, served on an event loop: its requests are read, handled and
// answered one after another, in the one loop of Connection::run, until either side ends the
// connection. Waiting for the client holds no thread; a handler's blocking job runs on a worker
// thread, and the loop writes its answer. Every member runs on the connection's loop, except that
// job.

#include <boost/asio/coroutine.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core/flat_buffer.hpp>

#include <array>
#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "platform/context.h"
#include "server/http_server.h"
#include "server/idle_connections.h"
#include "server/inflight.h"
#include "server/request_parser.h"
#include "server/router.h"
#include "server/worker_pool.h"

// What the connections of one server share; it must outlive them.
struct ConnectionShared {
  const Router& router;
  ServerTimeouts timeouts;
  Inflight& inflight;
  WorkerPool* workers;  // for blocking jobs; nullptr runs them on the loop
  const Context& halt;  // cancels every request's work when the server stops
};

// Starts serving `socket` on its own executor, whose loop keeps `idle`. The connection owns itself
// until it ends.
void startConnection(boost::asio::ip::tcp::socket socket, const ConnectionShared& shared, IdleConnections& idle);

// Serves the connected socket `fd` on the calling thread until the connection ends, then closes
// it: for tests and fuzz targets that drive one connection (a socket pair will do). Blocking jobs
// run on the calling thread too: there is no other connection to keep waiting.
void serveConnection(int fd, const Router& router, const ServerTimeouts& timeouts, Inflight& inflight);

class Connection : public std::enable_shared_from_this<Connection>, boost::asio::coroutine {
 public:
  using ErrorCode = boost::system::error_code;
  using SteadyClock = std::chrono::steady_clock;

  // `idle` is the list of its loop, which must outlive the connection.
  Connection(boost::asio::ip::tcp::socket socket, const ConnectionShared& shared, IdleConnections& idle);
  // The loop: runs on from where it last waited, with the outcome of that wait.
  void run(ErrorCode ec = {});
  // Ends a connection that waits for its next request, to free its descriptor.
  void closeIdle();

 private:
  // What follows the answer being written.
  enum class After { kNextRequest, kLinger, kClose };

  // The steps of one request that need no waiting.
  void beginRequest();
  bool headerRefused(ErrorCode ec);
  bool acceptHeader(ErrorCode ec);
  void takeBody(ErrorCode ec);
  void callHandler();
  void runBlockingJob();
  void answerBusy();
  bool dropsRest();
  void prepareAnswer(ErrorCode ec);
  void refuse(int status, std::string_view text);
  void endRequest();
  void awaitNextRequest();
  void leaveIdle();
  void startLingering();
  void close();

  // I/O. readSome reads more into the buffer and runs the loop on; the peer's end becomes
  // end_of_stream before a request, partial_message within one.
  void readSome();
  ErrorCode parseHeader();
  ErrorCode parseBody(std::size_t limit);
  // Sends what the socket takes of `unsent_` at once; writeRest sends the rest through the loop.
  ErrorCode writeNow();
  bool unsent() const { return unsent_[0].size() + unsent_[1].size() > 0; }
  void writeRest();
  // Operations still pending on the socket at `at` are cancelled; they fail with timed_out.
  void expireAt(SteadyClock::time_point at);
  void onTimer(ErrorCode ec);
  ErrorCode timeoutOr(ErrorCode ec) const;

  boost::asio::ip::tcp::socket socket_;
  boost::asio::steady_timer timer_;
  SocketContext context_;
  const ConnectionShared& shared_;
  IdleConnections& idle_;
  std::optional<IdleConnections::Entry> idleEntry_;  // while waiting for the next request
  boost::beast::flat_buffer buffer_;  // bounded: no line of a request may outgrow it

  // The request being served.
  SteadyClock::time_point started_;     // its first byte arrived
  SteadyClock::time_point headerRead_;  // its header was read
  std::optional<RequestParser> parser_;  // fills request_
  std::optional<InflightRequest> counted_;
  const Route* route_ = nullptr;
  Request request_;
  Response response_;
  std::string body_;  // the body being read, or a rest being dropped
  std::string head_;  // the answer's header, or a whole refusal
  std::array<boost::asio::const_buffer, 2> unsent_;  // of the answer being written
  After after_ = After::kNextRequest;
  bool admitted_ = false;
  bool readsBody_ = false;
  bool continueSent_ = false;
  bool bodyFailed_ = false;    // reading the body failed
  bool overLimit_ = false;     // a chunk line or trailer outgrew the buffer
  bool socketFailed_ = false;  // no lingering close after it
  std::size_t lingered_ = 0;   // bytes dropped while lingering

  // The one deadline of the current wait, and its timer.
  SteadyClock::time_point deadline_ = SteadyClock::time_point::max();
  bool timerWaiting_ = false;
  bool timedOut_ = false;
  bool closed_ = false;
};
