#include "server/http_session.h"

#include <boost/asio/post.hpp>
#include <boost/beast/http/error.hpp>

#include "platform/log.h"
#include "server/request_log.h"

namespace asio = boost::asio;
namespace http = boost::beast::http;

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

Session::Session(asio::ip::tcp::socket socket, const ConnectionShared& shared, IdleConnections& idle)
    : socket_(std::move(socket)),
      timer_(socket_.get_executor()),
      context_(socket_.native_handle(), shared.halt),
      shared_(shared),
      idle_(idle),
      buffer_(kMaxHeaderBytes) {}

void Session::start() {
  ErrorCode ec;
  socket_.non_blocking(true, ec);  // send() writes what the socket takes without waiting
  started_ = SteadyClock::now();
  readHeader();
}

// Between kept-alive requests: waits (up to the idle time-out) for the next request's first
// bytes; its header time-out counts from their arrival.
void Session::awaitRequest() {
  if (buffer_.size() > 0) return onRequestBytes({});
  expireAt(SteadyClock::now() + shared_.timeouts.idle);
  idleEntry_ = idle_.add(weak_from_this());
  readMore(&Session::onRequestBytes);
}

void Session::onRequestBytes(ErrorCode ec) {
  leaveIdle();
  if (ec || shared_.inflight.stopping()) return close();  // a stopping server takes no new request
  started_ = SteadyClock::now();
  readHeader();
}

void Session::leaveIdle() {
  if (idleEntry_) idle_.remove(*idleEntry_);
  idleEntry_.reset();
}

void Session::closeIdle() {
  idleEntry_.reset();  // the list has let go of it already
  close();
}

void Session::readHeader() {
  parser_.emplace(request_);
  parser_->header_limit(kMaxHeaderBytes);
  parser_->body_limit(boost::none);
  continueSent_ = bodyFailed_ = overLimit_ = failed_ = false;
  expireAt(started_ + shared_.timeouts.header);
  continueHeader({});
}

void Session::continueHeader(ErrorCode ec) {
  if (!ec) ec = parseHeader();
  if (!ec && !parser_->is_header_done()) return readMore(&Session::continueHeader);
  onHeader(ec);
}

void Session::onHeader(ErrorCode ec) {
  if (ec == http::error::header_limit || ec == http::error::buffer_overflow) return refuse(431, k431);
  if (ec == http::error::end_of_stream || ec == asio::error::timed_out) return close();
  if (ec) return refuse(400, "400 Bad Request");
  counted_.emplace(shared_.inflight);
  if (!hostValid(*parser_)) return refuse(400, "400 Bad Request: bad Host header");
  auto target = parseRequestTarget(parser_->target());
  if (!target) return refuse(400, "400 Bad Request: malformed request target");
  headerRead_ = SteadyClock::now();
  request_.path = std::move(target->path);
  request_.rawQuery = std::move(target->rawQuery);
  request_.context = &context_;
  request_.started = headerRead_;
  route_ = &shared_.router.find(request_);
  const RoutePolicy& policy = route_->policy;
  bool admitted = !policy.admit || policy.admit(response_, request_);
  if (admitted && policy.readsBody && policy.readsBody(request_)) return receiveBody();
  if (!parser_->is_done()) request_.bodyError = makeError("the request body was not read");
  if (!admitted) return answered();
  runHandler();
}

// The body of an admitted request, read before its handler runs: up to kMaxRequestBody bytes,
// until the whole-request time-out. "100 Continue" invites it first when the client waits for that.
void Session::receiveBody() {
  expireAt(started_ + shared_.timeouts.request);
  body_.clear();
  if (auto length = parser_->content_length()) body_.reserve(std::min<std::uint64_t>(*length, kMaxRequestBody));
  if (!awaitsContinue(*parser_)) return continueBody({});
  continueSent_ = true;
  send({asio::buffer(kContinue.data(), kContinue.size()), asio::const_buffer()}, &Session::continueBody);
}

void Session::continueBody(ErrorCode ec) {
  if (!ec) ec = parseBody(kMaxRequestBody);
  if (!ec && !parser_->is_done() && body_.size() < kMaxRequestBody) return readMore(&Session::continueBody);
  if (ec) {
    bodyFailed_ = true;
    request_.bodyError = makeError("reading the request body: " + ec.message());
  } else {
    request_.body = std::move(body_);
  }
  body_.clear();
  runHandler();
}

// Handlers run right here on the loop; the work one leaves that waits on other servers runs on a
// worker thread, which hands the connection back to the loop when it returns.
void Session::runHandler() {
  context_.setRequestWaiting(parser_->is_done() && buffer_.size() > 0);
  if (!callHandler()) return close();
  if (!response_.blockingJob) return answered();
  if (shared_.workers == nullptr) return callJob() ? answered() : close();
  bool posted = shared_.workers->post([self = shared_from_this(), loop = socket_.get_executor()]() mutable {
    bool done = self->callJob();
    // The session goes back to its loop whole: nothing of it stays behind on this thread.
    asio::post(loop, [self = std::move(self), done] { done ? self->answered() : self->close(); });
  });
  if (!posted) answerBusy();
}

// No worker can take the request: it is answered at once rather than run here, where it would
// hold up every connection of the loop.
void Session::answerBusy() {
  logf("http: {} {}: no worker free; answered 503", request_.method, escapeControls(request_.path));
  response_.status = 503;
  response_.setHeader("Content-Type", "application/json");
  response_.setHeader("Retry-After", "1");
  response_.body = R"({"error":"busy: too many calls in progress; try again shortly"})" "\n";
  response_.blockingJob = nullptr;
  discardRest();
}

bool Session::callHandler() {
  try {
    route_->handler(response_, request_);
    return true;
  } catch (const std::exception& e) {
    logf("http: connection dropped: {}", e.what());
    return false;
  }
}

bool Session::callJob() {
  auto job = std::move(response_.blockingJob);
  response_.blockingJob = nullptr;
  try {
    job(response_);
    return true;
  } catch (const std::exception& e) {
    logf("http: connection dropped: {}", e.what());
    return false;
  }
}

// The handler (or its job) has answered: the request's log line, then the rest of its body.
void Session::answered() {
  logRequest(request_);
  discardRest();
}

// Whatever the handler left of the body: a short rest already on its way is dropped, so that the
// connection can carry on; a longer one (or one still waiting for 100 Continue) ends it.
void Session::discardRest() {
  if (bodyFailed_ || (awaitsContinue(*parser_) && !continueSent_)) return answer(false);
  if (parser_->is_done()) return answer(true);
  body_.clear();
  expireAt(std::min(SteadyClock::now() + kDiscardWait, started_ + shared_.timeouts.request));
  continueDiscard({});
}

void Session::continueDiscard(ErrorCode ec) {
  if (!ec) ec = parseBody(kDiscardLimit);
  if (!ec && !parser_->is_done() && body_.size() < kDiscardLimit) return readMore(&Session::continueDiscard);
  body_.clear();
  answer(!ec && parser_->is_done());
}

void Session::answer(bool bodyEnded) {
  if (overLimit_) return refuse(431, k431);
  auto deadline = headerRead_ + shared_.timeouts.write;
  if (SteadyClock::now() >= deadline) return close();  // the handler outlasted the write time-out
  expireAt(deadline);
  keepAlive_ = bodyEnded && parser_->keep_alive() && !shared_.inflight.stopping();
  writeResponseHead(head_, response_, keepAlive_);
  asio::const_buffer body = request_.method == "HEAD" ? asio::const_buffer() : asio::buffer(response_.body);
  send({asio::buffer(head_), body}, &Session::onAnswered);
}

void Session::onAnswered(ErrorCode ec) {
  counted_.reset();
  parser_.reset();
  clearRequest();
  if (ec || failed_) return close();
  if (!keepAlive_) return lingeringClose();
  awaitRequest();
}

// Ready for the connection's next request: the strings of the header, a small body's buffer and
// the answer's list of headers stay for it to reuse; a large body and the answer go.
void Session::clearRequest() {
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
  route_ = nullptr;
}

// Answers a request the server refuses itself, before or instead of its handler, then closes.
void Session::refuse(int status, std::string_view text) {
  expireAt(SteadyClock::now() + shared_.timeouts.write);
  head_ = refusal(status, text);
  keepAlive_ = false;
  failed_ = false;  // even after a failed read the refusal is worth a lingering close
  send({asio::buffer(head_), asio::const_buffer()}, &Session::onAnswered);
}

// Ends the connection after a final answer: sends the end of the stream first, then reads and
// drops what the peer still sends (at most kDiscardLimit bytes, for kLingerTime) before closing,
// so that unread request bytes do not turn the close into a reset that could destroy the answer
// on its way.
void Session::lingeringClose() {
  ErrorCode ignored;
  socket_.shutdown(asio::ip::tcp::socket::shutdown_send, ignored);
  lingered_ = 0;
  expireAt(SteadyClock::now() + kLingerTime);
  continueLinger({});
}

void Session::continueLinger(ErrorCode ec) {
  lingered_ += buffer_.size();
  buffer_.clear();
  if (ec || lingered_ >= kDiscardLimit) return close();
  readMore(&Session::continueLinger);
}

void Session::close() {
  if (closed_) return;
  closed_ = true;
  leaveIdle();
  counted_.reset();
  timer_.cancel();
  ErrorCode ignored;
  socket_.close(ignored);
}
