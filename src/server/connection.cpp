#include "server/connection.h"

#include <boost/asio/post.hpp>
#include <boost/beast/http/error.hpp>

#include "platform/log.h"
#include "server/http_wire.h"
#include "server/request_log.h"

namespace asio = boost::asio;
namespace http = boost::beast::http;
using tcp = asio::ip::tcp;

namespace {

// Bounds the header, and through the connection's buffer also each chunk line and the trailer.
constexpr std::size_t kMaxHeaderBytes = 64 * 1024;
// What a handler left of a body is dropped up to this much; a longer rest ends the connection.
constexpr std::size_t kDiscardLimit = 64 * 1024;
// How long dropping such a rest may wait before the answer goes out, and how long the connection
// lingers after a closing answer.
constexpr auto kDiscardWait = std::chrono::milliseconds(50);
constexpr auto kLingerTime = std::chrono::seconds(1);
// A body buffer up to this size is kept for the connection's next request.
constexpr std::size_t kKeptBodyBuffer = 4 * 1024;

constexpr std::string_view k431 = "431 Request Header Fields Too Large";

}  // namespace

Connection::Connection(tcp::socket socket, const ConnectionShared& shared, IdleConnections& idle)
    : socket_(std::move(socket)),
      timer_(socket_.get_executor()),
      context_(socket_.native_handle(), shared.halt),
      shared_(shared),
      idle_(idle),
      buffer_(kMaxHeaderBytes) {}

#include <boost/asio/yield.hpp>

// The whole life of the connection. Each `yield` starts one wait and returns; its completion calls
// run again, which goes on right after that yield. A request that arrives whole is read, handled
// and answered without a wait (the socket takes the answer at once). A reply written in pieces
// would be one more loop around the write, a yield per piece.
void Connection::run(ErrorCode ec) {
  reenter (this) {
    for (started_ = SteadyClock::now();; started_ = SteadyClock::now()) {
      beginRequest();
      for (;;) {  // the header: what the buffer holds, then more until it is whole
        if (!ec) ec = parseHeader();
        if (ec || parser_->is_header_done()) break;
        yield readSome();
      }
      if (acceptHeader(ec)) {
        if (readsBody_ && awaitsContinue(*parser_)) {
          continueSent_ = true;
          unsent_ = {asio::buffer(kContinue.data(), kContinue.size()), asio::const_buffer()};
          if (!(ec = writeNow()) && unsent()) {
            yield writeRest();
          }
        }
        for (; readsBody_;) {  // the body of an admitted request whose route reads it
          if (!ec) ec = parseBody(kMaxRequestBody);
          if (ec || parser_->is_done() || body_.size() >= kMaxRequestBody) break;
          yield readSome();
        }
        takeBody(ec);
        if (admitted_) callHandler();
        if (response_.blockingJob) {
          yield runBlockingJob();
        }
        if (after_ == After::kClose) break;  // the handler failed
        logRequest(request_);
        ec = {};
        if (dropsRest()) {  // what the handler left of the body
          for (;;) {
            if (!ec) ec = parseBody(kDiscardLimit);
            if (ec || parser_->is_done() || body_.size() >= kDiscardLimit) break;
            yield readSome();
          }
        }
        prepareAnswer(ec);
      }
      if (!(ec = writeNow()) && unsent()) {  // the answer: what the socket takes at once, then the rest
        yield writeRest();
      }
      endRequest();
      if (ec || after_ != After::kNextRequest) break;
      if (buffer_.size() == 0) {  // between requests, on the idle list
        awaitNextRequest();
        yield readSome();
        leaveIdle();
        if (ec) break;
      }
      if (shared_.inflight.stopping()) break;  // a stopping server takes no new request
    }
    if (!ec && after_ == After::kLinger) {
      for (startLingering(); !ec && lingered_ < kDiscardLimit; lingered_ += buffer_.size()) {
        buffer_.clear();
        yield readSome();
      }
    }
    close();
  }
}

#include <boost/asio/unyield.hpp>

void Connection::beginRequest() {
  parser_.emplace(request_);
  parser_->header_limit(kMaxHeaderBytes);
  parser_->body_limit(boost::none);
  admitted_ = readsBody_ = continueSent_ = bodyFailed_ = overLimit_ = socketFailed_ = false;
  after_ = After::kNextRequest;
  expireAt(started_ + shared_.timeouts.header);
}

// The answer the server gives itself to a header it cannot serve: a refusal (in unsent_), or the
// end of the connection (a peer gone or too slow). False for a header fit to serve.
bool Connection::headerRefused(ErrorCode ec) {
  if (ec == http::error::header_limit || ec == http::error::buffer_overflow) {
    refuse(431, k431);
  } else if (ec == http::error::end_of_stream || ec == asio::error::timed_out) {
    after_ = After::kClose;
  } else if (ec) {
    refuse(400, "400 Bad Request");
  }
  if (ec) return true;
  counted_.emplace(shared_.inflight);  // a request in flight from here on, served or refused
  if (hostValid(*parser_)) return false;
  refuse(400, "400 Bad Request: bad Host header");
  return true;
}

// A whole header: its route is found and asked once. False when the server answers it itself
// or closes the connection.
bool Connection::acceptHeader(ErrorCode ec) {
  if (headerRefused(ec)) return false;
  auto target = parseRequestTarget(parser_->target());
  if (!target) {
    refuse(400, "400 Bad Request: malformed request target");
    return false;
  }
  headerRead_ = SteadyClock::now();
  request_.path = std::move(target->path);
  request_.rawQuery = std::move(target->rawQuery);
  request_.context = &context_;
  request_.started = headerRead_;
  route_ = &shared_.router.find(request_);
  const RoutePolicy& policy = route_->policy;
  admitted_ = !policy.admit || policy.admit(response_, request_);
  readsBody_ = admitted_ && policy.readsBody && policy.readsBody(request_);
  if (readsBody_) {
    // Read up to kMaxRequestBody bytes, until the whole-request time-out.
    expireAt(started_ + shared_.timeouts.request);
    body_.clear();
    if (auto length = parser_->content_length()) body_.reserve(std::min<std::uint64_t>(*length, kMaxRequestBody));
  }
  return true;
}

void Connection::takeBody(ErrorCode ec) {
  if (ec) {
    bodyFailed_ = true;
    request_.bodyError = makeError("reading the request body: " + ec.message());
  } else if (readsBody_) {
    request_.body = std::move(body_);
  } else if (!parser_->is_done()) {
    request_.bodyError = makeError("the request body was not read");
  }
  body_.clear();
}

// Handlers run right here on the loop; an exception ends the connection without an answer.
void Connection::callHandler() {
  context_.setRequestWaiting(parser_->is_done() && buffer_.size() > 0);
  try {
    route_->handler(response_, request_);
  } catch (const std::exception& e) {
    logf("http: connection dropped: {}", e.what());
    response_.blockingJob = nullptr;
    after_ = After::kClose;
  }
}

// The blocking job runs on a worker thread and hands the connection back to its loop whole when
// it returns; without a worker pool, on the loop. The loop runs on in either case.
void Connection::runBlockingJob() {
  auto job = [self = shared_from_this()] {
    auto work = std::move(self->response_.blockingJob);
    self->response_.blockingJob = nullptr;
    try {
      work(self->response_);
    } catch (const std::exception& e) {
      logf("http: connection dropped: {}", e.what());
      self->after_ = After::kClose;
    }
    auto loop = self->socket_.get_executor();
    asio::post(loop, [self] { self->run(); });
  };
  if (shared_.workers == nullptr) return job();
  if (!shared_.workers->post(job)) answerBusy();
}

// No worker can take the job: the request is answered at once rather than run here, where it
// would hold up every connection of the loop.
void Connection::answerBusy() {
  logf("http: {} {}: no worker free; answered 503", request_.method, escapeControls(request_.path));
  response_.blockingJob = nullptr;
  response_.status = 503;
  response_.headers.clear();
  response_.setHeader("Content-Type", "application/json");
  response_.setHeader("Retry-After", "1");
  response_.body = R"({"error":"busy: too many calls in progress; try again shortly"})" "\n";
  asio::post(socket_.get_executor(), [self = shared_from_this()] { self->run(); });
}

// Whether to drop what the handler left of the body: a short rest already on its way is dropped
// so that the connection can carry on; a longer one (or one still waiting for 100 Continue) ends it.
bool Connection::dropsRest() {
  if (bodyFailed_ || parser_->is_done() || (awaitsContinue(*parser_) && !continueSent_)) return false;
  body_.clear();
  expireAt(std::min(SteadyClock::now() + kDiscardWait, started_ + shared_.timeouts.request));
  return true;
}

void Connection::prepareAnswer(ErrorCode ec) {
  body_.clear();
  if (overLimit_) return refuse(431, k431);
  auto deadline = headerRead_ + shared_.timeouts.write;
  if (SteadyClock::now() >= deadline) return void(after_ = After::kClose);  // the handler outlasted it
  expireAt(deadline);
  bool bodyEnded = !bodyFailed_ && !ec && parser_->is_done();
  bool keepAlive = bodyEnded && parser_->keep_alive() && !shared_.inflight.stopping();
  after_ = keepAlive ? After::kNextRequest : socketFailed_ ? After::kClose : After::kLinger;
  writeResponseHead(head_, response_, keepAlive);
  asio::const_buffer body = request_.method == "HEAD" ? asio::const_buffer() : asio::buffer(response_.body);
  unsent_ = {asio::buffer(head_), body};
}

// Answers a request the server refuses itself, before or instead of its handler, then closes;
// even after a failed read the refusal is worth a lingering close.
void Connection::refuse(int status, std::string_view text) {
  expireAt(SteadyClock::now() + shared_.timeouts.write);
  head_ = refusal(status, text);
  unsent_ = {asio::buffer(head_), asio::const_buffer()};
  after_ = After::kLinger;
  socketFailed_ = false;
}

// Ready for the connection's next request: the strings of the header, a small body's buffer and
// the answer's list of headers stay for it to reuse; a large body and the answer go.
void Connection::endRequest() {
  unsent_ = {};
  counted_.reset();
  parser_.reset();
  route_ = nullptr;
  if (request_.body.capacity() <= kKeptBodyBuffer) body_.swap(request_.body);
  if (body_.capacity() > kKeptBodyBuffer) body_ = std::string();
  body_.clear();
  request_.body = std::string();
  request_.bodyError.reset();
  request_.started = {};
  response_.status = 200;
  response_.headers.clear();
  response_.body = std::string();
  response_.blockingJob = nullptr;
}

// Waits (up to the idle time-out) for the next request's first bytes; its header time-out counts
// from their arrival.
void Connection::awaitNextRequest() {
  expireAt(SteadyClock::now() + shared_.timeouts.idle);
  idleEntry_ = idle_.add(weak_from_this());
}

void Connection::leaveIdle() {
  if (idleEntry_) idle_.remove(*idleEntry_);
  idleEntry_.reset();
}

void Connection::closeIdle() {
  idleEntry_.reset();  // the list has let go of it already
  close();
}

// After a closing answer the end of the stream goes first, then what the peer still sends is read
// and dropped (at most kDiscardLimit bytes, for kLingerTime) before closing, so that unread
// request bytes do not turn the close into a reset that could destroy the answer on its way.
void Connection::startLingering() {
  ErrorCode ignored;
  socket_.shutdown(tcp::socket::shutdown_send, ignored);
  lingered_ = 0;
  expireAt(SteadyClock::now() + kLingerTime);
}

void Connection::close() {
  if (closed_) return;
  closed_ = true;
  leaveIdle();
  counted_.reset();
  timer_.cancel();
  ErrorCode ignored;
  socket_.close(ignored);
}
