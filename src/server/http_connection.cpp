#include "server/http_connection.h"

#include <boost/asio/execution/outstanding_work.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/write.hpp>

#include <unistd.h>

#include <optional>

#include "platform/log.h"
#include "server/http_wire.h"

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;
using Clock = std::chrono::steady_clock;

namespace {

// Bounds the header, and through the connection's buffer also each chunk line and the trailer.
constexpr std::size_t kMaxHeaderBytes = 64 * 1024;
// What a handler left of a body is dropped up to this much; a longer rest ends the connection.
constexpr std::size_t kDiscardLimit = 64 * 1024;
// How long dropping such a rest may wait before the answer goes out, and how long the connection
// lingers after a closing answer.
constexpr auto kDiscardWait = std::chrono::milliseconds(50);
constexpr auto kLingerTime = std::chrono::seconds(1);
// The most body bytes asked of the parser at once.
constexpr std::size_t kBodyPart = 64 * 1024;

// An error of the socket itself (a time-out, a reset, the peer's end) rather than of the
// request's syntax: the connection is then of no further use, not even for a lingering close.
bool socketFailed(beast::error_code ec) {
  return ec && (ec.category() != http::make_error_code(http::error::end_of_stream).category() ||
                ec == http::error::partial_message);
}

class Session : public std::enable_shared_from_this<Session> {
 public:
  Session(tcp::socket socket, const ConnectionShared& shared)
      : socket_(std::move(socket)),
        timer_(socket_.get_executor()),
        context_(socket_.native_handle()),
        shared_(shared),
        buffer_(kMaxHeaderBytes) {}

  void start() {
    started_ = Clock::now();
    readHeader();
  }

 private:
  using Step = void (Session::*)(beast::error_code);

  // The steps of one request, in order.
  void awaitRequest();
  void onRequestBytes(beast::error_code ec, std::size_t got);
  void readHeader();
  void onHeader(beast::error_code ec);
  void readBody();
  void readBodySome(beast::error_code ec);
  void bodyRead(beast::error_code ec);
  void runHandler();
  void discardRest();
  void discardSome(beast::error_code ec);
  void answer(bool bodyEnded);
  void onAnswered(beast::error_code ec, bool keepAlive);
  // Reads up to `room` more body bytes onto body_, then goes on with `next`.
  void readBodyPart(std::size_t room, Step next);
  // Runs the handler; false when it threw.
  bool callHandler();
  // The endings of a connection.
  void refuse(http::status status, std::string_view text);
  void lingeringClose();
  void lingerSome(beast::error_code ec);
  void close();
  // Operations still pending on the socket at `at` are cancelled and fail with timed_out.
  void expireAt(Clock::time_point at);
  void onTimer(beast::error_code ec);
  beast::error_code timeoutOr(beast::error_code ec) const {
    return ec == asio::error::operation_aborted && timedOut_ ? beast::error_code(asio::error::timed_out) : ec;
  }

  tcp::socket socket_;
  asio::steady_timer timer_;
  SocketContext context_;
  const ConnectionShared& shared_;
  beast::flat_buffer buffer_;  // bounded: no line of a request may outgrow it

  // The request being served.
  Clock::time_point started_;     // its first byte arrived
  Clock::time_point headerRead_;  // its header was read
  std::optional<RequestParser> parser_;
  std::optional<InflightRequest> counted_;
  Request request_;
  Response response_;
  std::string body_;            // the body being read, or a part being dropped
  std::size_t dropped_ = 0;     // bytes dropped: of a body, or while lingering
  bool continueSent_ = false;
  bool bodyFailed_ = false;
  bool overLimit_ = false;      // a chunk line or trailer outgrew the buffer
  bool failed_ = false;         // a read or write failed: the socket is of no further use
  std::optional<WireResponse> wire_;
  std::optional<http::response_serializer<http::string_body>> serializer_;

  Clock::time_point deadline_ = Clock::time_point::max();
  bool timerWaiting_ = false;
  bool timedOut_ = false;
  bool closed_ = false;
};

// Between kept-alive requests: waits (up to the idle time-out) for the next request's first
// bytes; its header time-out counts from their arrival.
void Session::awaitRequest() {
  if (buffer_.size() > 0) return onRequestBytes({}, 0);
  expireAt(Clock::now() + shared_.timeouts.idle);
  socket_.async_read_some(buffer_.prepare(beast::read_size(buffer_, kBodyPart)),
                          [self = shared_from_this()](beast::error_code ec, std::size_t got) {
                            self->onRequestBytes(ec, got);
                          });
}

void Session::onRequestBytes(beast::error_code ec, std::size_t got) {
  buffer_.commit(got);
  if (ec || shared_.inflight.stopping()) return close();  // a stopping server takes no new request
  started_ = Clock::now();
  readHeader();
}

void Session::readHeader() {
  parser_.emplace();
  parser_->header_limit(kMaxHeaderBytes);
  parser_->body_limit(boost::none);
  continueSent_ = bodyFailed_ = overLimit_ = failed_ = false;
  expireAt(started_ + shared_.timeouts.header);
  http::async_read_header(socket_, buffer_, *parser_, [self = shared_from_this()](beast::error_code ec, std::size_t) {
    self->onHeader(self->timeoutOr(ec));
  });
}

void Session::onHeader(beast::error_code ec) {
  if (ec == http::error::header_limit || ec == http::error::buffer_overflow) {
    return refuse(http::status::request_header_fields_too_large, "431 Request Header Fields Too Large");
  }
  if (ec == http::error::end_of_stream || ec == asio::error::eof || ec == asio::error::timed_out) return close();
  if (ec) return refuse(http::status::bad_request, "400 Bad Request");
  counted_.emplace(shared_.inflight);
  if (!hostValid(*parser_)) return refuse(http::status::bad_request, "400 Bad Request: bad Host header");
  auto target = parseRequestTarget(parser_->get().target());
  if (!target) return refuse(http::status::bad_request, "400 Bad Request: malformed request target");
  headerRead_ = Clock::now();
  request_ = makeRequest(*parser_, std::move(*target));
  request_.context = &context_;
  request_.started = headerRead_;
  response_ = Response{};
  const RequestPolicy& policy = shared_.service.policy;
  if (policy.readsBody && policy.readsBody(request_)) return readBody();
  if (!parser_->is_done()) request_.bodyError = makeError("the request body was not read");
  runHandler();
}

// The body of an admitted request, read before its handler runs: up to kMaxRequestBody bytes,
// until the whole-request time-out. "100 Continue" invites it first when the client waits for that.
void Session::readBody() {
  expireAt(started_ + shared_.timeouts.request);
  body_.clear();
  if (auto length = parser_->content_length()) body_.reserve(std::min<std::uint64_t>(*length, kMaxRequestBody));
  if (!awaitsContinue(*parser_)) return readBodySome({});
  continueSent_ = true;
  asio::async_write(socket_, asio::buffer(kContinue.data(), kContinue.size()),
                    [self = shared_from_this()](beast::error_code ec, std::size_t) {
                      self->failed_ = static_cast<bool>(ec);
                      self->readBodySome(self->timeoutOr(ec));
                    });
}

void Session::readBodySome(beast::error_code ec) {
  if (ec || parser_->is_done() || body_.size() >= kMaxRequestBody) return bodyRead(ec);
  std::size_t room = std::min(kBodyPart, kMaxRequestBody - body_.size());
  if (auto left = parser_->content_length_remaining()) room = std::min<std::uint64_t>(room, std::max<std::uint64_t>(*left, 1));
  readBodyPart(room, &Session::readBodySome);
}

void Session::bodyRead(beast::error_code ec) {
  if (ec) {
    bodyFailed_ = true;
    request_.bodyError = makeError("reading the request body: " + ec.message());
  } else {
    request_.body = std::move(body_);
  }
  body_.clear();
  runHandler();
}

void Session::readBodyPart(std::size_t room, Step next) {
  std::size_t had = body_.size();
  body_.resize(had + room);
  parser_->get().body().data = body_.data() + had;
  parser_->get().body().size = room;
  http::async_read(socket_, buffer_, *parser_,
                   [self = shared_from_this(), had, room, next](beast::error_code ec, std::size_t) {
                     self->body_.resize(had + room - self->parser_->get().body().size);
                     self->parser_->get().body().data = nullptr;
                     if (ec == http::error::need_buffer) ec = {};
                     // The buffer is bounded: a chunk line or trailer that does not fit never ends in time.
                     if (ec == http::error::buffer_overflow) self->overLimit_ = true;
                     ec = self->timeoutOr(ec);
                     if (socketFailed(ec)) self->failed_ = true;
                     ((*self).*next)(ec);
                   });
}

// Cheap handlers run right here on the loop; one that blocks runs on a worker thread and hands
// the connection back to the loop when it returns.
void Session::runHandler() {
  context_.setRequestWaiting(parser_->is_done() && buffer_.size() > 0);
  const RequestPolicy& policy = shared_.service.policy;
  if (!policy.blocks || !policy.blocks(request_)) {
    if (callHandler()) discardRest();
    return;
  }
  // The tracked executor counts as work of the loop, which must not run out meanwhile.
  auto loop = asio::prefer(socket_.get_executor(), asio::execution::outstanding_work.tracked);
  shared_.workers.post([self = shared_from_this(), loop] {
    bool handled = self->callHandler();
    asio::post(loop, [self, handled] { handled ? self->discardRest() : self->close(); });
  });
}

bool Session::callHandler() {
  try {
    shared_.service.handler(response_, request_);
    return true;
  } catch (const std::exception& e) {
    logf("http: connection dropped: {}", e.what());
  }
  return false;
}

// Whatever the handler left of the body: a short rest already on its way is dropped, so that the
// connection can carry on; a longer one (or one still waiting for 100 Continue) ends it.
void Session::discardRest() {
  if (bodyFailed_) return answer(false);
  if (awaitsContinue(*parser_) && !continueSent_) return answer(false);
  if (parser_->is_done()) return answer(true);
  dropped_ = 0;
  expireAt(std::min(Clock::now() + kDiscardWait, started_ + shared_.timeouts.request));
  discardSome({});
}

void Session::discardSome(beast::error_code ec) {
  dropped_ += body_.size();
  body_.clear();
  if (ec) return answer(false);
  if (parser_->is_done() || dropped_ >= kDiscardLimit) return answer(parser_->is_done());
  readBodyPart(std::min<std::size_t>(8192, kDiscardLimit - dropped_), &Session::discardSome);
}

void Session::answer(bool bodyEnded) {
  if (overLimit_) {
    return refuse(http::status::request_header_fields_too_large, "431 Request Header Fields Too Large");
  }
  auto deadline = headerRead_ + shared_.timeouts.write;
  if (Clock::now() >= deadline) return close();  // the handler outlasted the write time-out
  expireAt(deadline);
  bool keepAlive = bodyEnded && parser_->keep_alive() && !shared_.inflight.stopping();
  wire_.emplace(makeWireResponse(response_, keepAlive));
  serializer_.emplace(*wire_);
  auto written = [self = shared_from_this(), keepAlive](beast::error_code ec, std::size_t) {
    self->onAnswered(self->timeoutOr(ec), keepAlive);
  };
  if (request_.method == "HEAD") return http::async_write_header(socket_, *serializer_, std::move(written));
  http::async_write(socket_, *serializer_, std::move(written));
}

void Session::onAnswered(beast::error_code ec, bool keepAlive) {
  serializer_.reset();
  wire_.reset();
  counted_.reset();
  request_ = Request{};
  if (ec || failed_) return close();
  if (!keepAlive) return lingeringClose();
  awaitRequest();
}

// Answers a request the server refuses itself, before or instead of its handler, then closes.
void Session::refuse(http::status status, std::string_view text) {
  expireAt(Clock::now() + shared_.timeouts.write);
  wire_.emplace(refusal(status, text));
  serializer_.emplace(*wire_);
  http::async_write(socket_, *serializer_, [self = shared_from_this()](beast::error_code, std::size_t) {
    self->serializer_.reset();
    self->wire_.reset();
    self->counted_.reset();
    self->lingeringClose();
  });
}

// Ends the connection after a final answer: sends the end of the stream first, then reads and
// drops what the peer still sends (at most kDiscardLimit bytes, for kLingerTime) before closing,
// so that unread request bytes do not turn the close into a reset that could destroy the answer
// on its way.
void Session::lingeringClose() {
  beast::error_code ignored;
  socket_.shutdown(tcp::socket::shutdown_send, ignored);
  buffer_.clear();
  dropped_ = 0;
  expireAt(Clock::now() + kLingerTime);
  lingerSome({});
}

void Session::lingerSome(beast::error_code ec) {
  if (ec || dropped_ >= kDiscardLimit) return close();
  socket_.async_read_some(buffer_.prepare(8192), [self = shared_from_this()](beast::error_code ec, std::size_t got) {
    self->dropped_ += got;
    self->lingerSome(ec);
  });
}

void Session::close() {
  if (closed_) return;
  closed_ = true;
  counted_.reset();
  timer_.cancel();
  beast::error_code ignored;
  socket_.close(ignored);
}

// One timer serves every deadline. A later deadline does not touch it: the waiting timer finds
// the new deadline when it fires and waits again. Only an earlier one resets it.
void Session::expireAt(Clock::time_point at) {
  deadline_ = at;
  timedOut_ = false;
  if (timerWaiting_ && timer_.expiry() <= at) return;
  timerWaiting_ = true;
  timer_.expires_at(at);
  timer_.async_wait([self = shared_from_this()](beast::error_code ec) { self->onTimer(ec); });
}

void Session::onTimer(beast::error_code ec) {
  if (ec == asio::error::operation_aborted || closed_) return;  // reset to an earlier deadline, or closed
  if (Clock::now() < deadline_) {
    timer_.expires_at(deadline_);
    timer_.async_wait([self = shared_from_this()](beast::error_code ec) { self->onTimer(ec); });
    return;
  }
  timerWaiting_ = false;
  timedOut_ = true;
  beast::error_code ignored;
  socket_.cancel(ignored);
}

}  // namespace

void startConnection(tcp::socket socket, const ConnectionShared& shared) {
  auto loop = socket.get_executor();
  auto session = std::make_shared<Session>(std::move(socket), shared);
  // Started on its own loop, which may be another than the caller's.
  asio::post(loop, [session] { session->start(); });
}

void serveConnection(int fd, const Service& service, const ServerTimeouts& timeouts, Inflight& inflight) {
  asio::io_context loop(1);
  WorkerPool workers;
  ConnectionShared shared{service, timeouts, inflight, workers};
  tcp::socket socket(loop);
  beast::error_code ec;
  socket.assign(tcp::v4(), fd, ec);
  if (ec) {
    ::close(fd);
    return;
  }
  startConnection(std::move(socket), shared);
  try {
    loop.run();
  } catch (const std::exception& e) {
    logf("http: connection dropped: {}", e.what());
  }
}
