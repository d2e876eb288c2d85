#pragma once
// The session of one connection (see http_connection.h), shared by http_session.cpp, which walks
// a request through its steps, and session_io.cpp, which reads, parses, sends and times out.
// Every member runs on the connection's loop, except the handler of a request that blocks.

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core/flat_buffer.hpp>

#include <array>
#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "platform/context.h"
#include "server/http_connection.h"
#include "server/http_wire.h"
#include "server/idle_connections.h"

class Session : public std::enable_shared_from_this<Session> {
 public:
  using SteadyClock = std::chrono::steady_clock;
  using ErrorCode = boost::system::error_code;

  // `idle` is the list of its loop, which must outlive the session.
  Session(boost::asio::ip::tcp::socket socket, const ConnectionShared& shared, IdleConnections& idle);
  void start();
  // Ends a connection that waits for its next request, to free its descriptor. On its loop.
  void closeIdle();

 private:
  // A step that goes on after an I/O operation, with its outcome.
  using Step = void (Session::*)(ErrorCode);

  // The steps of one request, in order (http_session.cpp).
  void awaitRequest();
  void onRequestBytes(ErrorCode ec);
  void leaveIdle();
  void readHeader();
  void continueHeader(ErrorCode ec);
  void onHeader(ErrorCode ec);
  void receiveBody();
  void continueBody(ErrorCode ec);
  void runHandler();
  bool callHandler();
  bool callJob();
  void answered();
  void answerBusy();
  void discardRest();
  void continueDiscard(ErrorCode ec);
  void answer(bool bodyEnded);
  void onAnswered(ErrorCode ec);
  void clearRequest();
  void refuse(int status, std::string_view text);
  void lingeringClose();
  void continueLinger(ErrorCode ec);
  void close();

  // I/O (session_io.cpp). Reads more of the request into the buffer, then goes on with `next`;
  // the peer's end becomes end_of_stream before a request, partial_message within one.
  void readMore(Step next);
  // Lets the parser take what the buffer holds: the header, or body bytes appended to body_ up
  // to `limit` in all.
  ErrorCode parseHeader();
  ErrorCode parseBody(std::size_t limit);
  // Sends `pieces` (what the socket takes at once right away, the rest through the loop), then
  // goes on with `next`.
  void send(std::array<boost::asio::const_buffer, 2> pieces, Step next);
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
  const Route* route_ = nullptr;  // found once its header is read
  Request request_;
  Response response_;
  std::string body_;          // the body being read, or a rest being dropped
  std::string head_;          // the answer's header, or a whole refusal
  bool keepAlive_ = false;
  bool continueSent_ = false;
  bool bodyFailed_ = false;   // reading the body failed
  bool overLimit_ = false;    // a chunk line or trailer outgrew the buffer
  bool failed_ = false;       // the socket failed: no lingering close
  std::size_t lingered_ = 0;  // bytes dropped while lingering

  // The one deadline of the current step, and its timer.
  SteadyClock::time_point deadline_ = SteadyClock::time_point::max();
  bool timerWaiting_ = false;
  bool timedOut_ = false;
  bool closed_ = false;
};
