/*
 * Reads a request body lazily through the parser's buffer_body, pointing it at a caller's buffer
 * before each read. 100 Continue is sent just before the first read. Each time reading ends, it
 * notes whether a pipelined request already waits in the buffer. read fills a string up to
 * kMaxRequestBody once and caches the result. discard drains the rest of the body.
 */
#include "server/request_body.h"

#include <boost/beast/http/empty_body.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/write.hpp>

namespace beast = boost::beast;
namespace http = beast::http;

namespace {

// "100 Continue" is an HTTP/1.1 answer: an HTTP/1.0 client would take it for the final one.
bool awaitsContinue(const RequestParser& parser) {
  const auto& header = parser.get();
  return header.version() >= 11 && !parser.is_done() &&
         beast::iequals(header[http::field::expect], "100-continue");
}

}  // namespace

RequestBody::RequestBody(DeadlineSocket& socket, beast::flat_buffer& buffer, RequestParser& parser,
                         SocketContext& context)
    : socket_(socket), buffer_(buffer), parser_(parser), context_(context), awaitsContinue_(awaitsContinue(parser)) {
  noteEnd();
}

// Another request is waiting when this body is finished and the shared buffer still holds bytes
// after it.
void RequestBody::noteEnd() { context_.setRequestWaiting(parser_.is_done() && buffer_.size() > 0); }

bool RequestBody::sendContinue() {
  if (!awaitsContinue_) return true;
  awaitsContinue_ = false;
  http::response<http::empty_body> proceed{http::status::continue_, 11};
  http::write(socket_, proceed, error_);
  return !error_;
}

bool RequestBody::readSome(char* into, std::size_t size, std::size_t& got) {
  parser_.get().body().data = into;
  parser_.get().body().size = size;
  http::read(socket_, buffer_, parser_, error_);
  // need_buffer only means the caller's span is full, not a failure; got is the part of `size` the
  // parser filled.
  if (error_ == http::error::need_buffer) error_ = {};
  got = size - parser_.get().body().size;
  // The buffer is bounded: a chunk line or trailer that does not fit in it never ends in time.
  if (error_ == http::error::buffer_overflow) overLimit_ = true;
  return !error_;
}

const Result<std::string>& RequestBody::read() {
  if (result_) return *result_;
  std::string body;
  if (auto length = parser_.content_length()) body.reserve(std::min<std::uint64_t>(*length, kMaxRequestBody));
  bool ok = sendContinue();
  char chunk[64 * 1024];
  // The loop stops at kMaxRequestBody even with the body unfinished, and parser_ stays unfinished
  // for discard to deal with.
  while (ok && !parser_.is_done() && body.size() < kMaxRequestBody) {
    std::size_t got = 0;
    ok = readSome(chunk, std::min(sizeof chunk, kMaxRequestBody - body.size()), got);
    body.append(chunk, got);
  }
  noteEnd();
  if (ok) {
    result_ = std::move(body);
  } else {
    result_ = makeError("reading the request body: " + error_.message());
  }
  return *result_;
}

bool RequestBody::discard(std::size_t limit) {
  // A client still waiting for 100 Continue is never invited just so its body can be dropped;
  // false then keeps the connection from carrying another request.
  if (error_ || (awaitsContinue_ && !parser_.is_done())) return false;
  char scratch[8192];
  std::size_t dropped = 0;
  while (!parser_.is_done() && dropped < limit) {
    std::size_t got = 0;
    if (!readSome(scratch, std::min(sizeof scratch, limit - dropped), got)) return false;
    dropped += got;
  }
  return parser_.is_done();
}
