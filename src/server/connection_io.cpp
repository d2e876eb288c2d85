// How a connection starts, and the I/O primitives of its loop. Beast parses; the reads and writes are the
// connection's own, so that a request that arrives whole is parsed and answered in one turn of
// the loop, without the hand-offs of composed operations.

#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/read_size.hpp>
#include <boost/beast/http/error.hpp>

#include <unistd.h>

#include "platform/log.h"
#include "server/connection.h"

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

void startConnection(tcp::socket socket, const ConnectionShared& shared, IdleConnections& idle) {
  auto loop = socket.get_executor();
  Connection::ErrorCode ignored;
  socket.non_blocking(true, ignored);  // writeNow sends what the socket takes without waiting
  auto connection = std::make_shared<Connection>(std::move(socket), shared, idle);
  // Started on its own loop, which may be another than the caller's.
  asio::post(loop, [connection] { connection->run(); });
}

void serveConnection(int fd, const Router& router, const ServerTimeouts& timeouts, Inflight& inflight) {
  asio::io_context loop(1);
  ConnectionShared shared{router, timeouts, inflight, nullptr, Context::background()};
  tcp::socket socket(loop);
  boost::system::error_code ec;
  socket.assign(tcp::v4(), fd, ec);
  if (ec) {
    ::close(fd);
    return;
  }
  IdleConnections idle;
  startConnection(std::move(socket), shared, idle);
  try {
    loop.run();
  } catch (const std::exception& e) {
    logf("http: connection dropped: {}", e.what());
  }
}

void Connection::readSome() {
  std::size_t room = beast::read_size(buffer_, 65536);
  // The buffer is bounded: a header, chunk line or trailer that does not fit never ends in time.
  if (room == 0) {
    overLimit_ = parser_ && parser_->is_header_done();
    asio::post(socket_.get_executor(), [self = shared_from_this()] { self->run(http::error::buffer_overflow); });
    return;
  }
  socket_.async_read_some(buffer_.prepare(room), [self = shared_from_this()](ErrorCode ec, std::size_t got) {
    self->buffer_.commit(got);
    ec = self->timeoutOr(ec);
    if (ec) self->socketFailed_ = true;
    if (ec == asio::error::eof) ec = http::error::end_of_stream;
    // Within a request the end comes too early: a whole request never waits for more.
    if (ec == http::error::end_of_stream && self->parser_ && self->parser_->got_some()) ec = http::error::partial_message;
    self->run(ec);
  });
}

Connection::ErrorCode Connection::parseHeader() {
  ErrorCode ec;
  if (buffer_.size() == 0) return ec;
  buffer_.consume(parser_->put(buffer_.data(), ec));
  if (ec == http::error::need_more) ec = {};
  return ec;
}

Connection::ErrorCode Connection::parseBody(std::size_t limit) {
  ErrorCode ec;
  parser_->bodyTo(&body_, limit);
  while (buffer_.size() > 0 && !parser_->is_done() && body_.size() < limit) {
    std::size_t used = parser_->put(buffer_.data(), ec);
    buffer_.consume(used);
    if (ec == http::error::need_buffer || ec == http::error::need_more) ec = {};
    if (ec || used == 0) break;
  }
  return ec;
}

Connection::ErrorCode Connection::writeNow() {
  if (!unsent()) return {};
  ErrorCode ec;
  std::size_t sent = socket_.write_some(unsent_, ec);
  if (ec == asio::error::would_block || ec == asio::error::try_again) ec = {};
  if (ec) {
    socketFailed_ = true;
    return ec;
  }
  for (auto& piece : unsent_) {
    std::size_t done = std::min(sent, piece.size());
    piece += done;
    sent -= done;
  }
  return ec;
}

void Connection::writeRest() {
  asio::async_write(socket_, unsent_, [self = shared_from_this()](ErrorCode ec, std::size_t) {
    ec = self->timeoutOr(ec);
    if (ec) self->socketFailed_ = true;
    self->unsent_ = {};
    self->run(ec);
  });
}

// One timer serves every deadline. A later deadline does not touch it: the waiting timer finds
// the new deadline when it fires and waits again. Only an earlier one resets it.
void Connection::expireAt(SteadyClock::time_point at) {
  deadline_ = at;
  timedOut_ = false;
  if (timerWaiting_ && timer_.expiry() <= at) return;
  timerWaiting_ = true;
  timer_.expires_at(at);
  timer_.async_wait([self = shared_from_this()](ErrorCode ec) { self->onTimer(ec); });
}

void Connection::onTimer(ErrorCode ec) {
  if (ec == asio::error::operation_aborted || closed_) return;  // reset to an earlier deadline, or closed
  if (SteadyClock::now() < deadline_) {
    timer_.expires_at(deadline_);
    timer_.async_wait([self = shared_from_this()](ErrorCode ec) { self->onTimer(ec); });
    return;
  }
  timerWaiting_ = false;
  timedOut_ = true;
  ErrorCode ignored;
  socket_.cancel(ignored);
}

Connection::ErrorCode Connection::timeoutOr(ErrorCode ec) const {
  return ec == asio::error::operation_aborted && timedOut_ ? ErrorCode(asio::error::timed_out) : ec;
}
