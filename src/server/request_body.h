#pragma once
// The body of one request on a connection, read only when the handler asks for it. Until then
// nothing of it is read: a caller refused from its header alone is not sent "100 Continue" and
// its upload is never kept. What the handler leaves unread is dropped afterwards, up to a bound.

#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http/buffer_body.hpp>
#include <boost/beast/http/parser.hpp>

#include <optional>
#include <string>

#include "platform/context.h"
#include "platform/http_message.h"
#include "server/deadline_socket.h"

using RequestParser = boost::beast::http::request_parser<boost::beast::http::buffer_body>;

class RequestBody : public BodySource {
 public:
  // The parser has read the request's header. All four must outlive this object; the socket's
  // read deadline bounds every read.
  RequestBody(DeadlineSocket& socket, boost::beast::flat_buffer& buffer, RequestParser& parser,
              SocketContext& context);

  const Result<std::string>& read() override;
  // True when a chunk line or the trailer outgrew the connection's buffer: the request is then
  // refused like an oversized header.
  bool overLimit() const { return overLimit_; }
  // Reads and drops what is left of the body, at most `limit` bytes, until the socket's read
  // deadline. True when the body has been read to its end, so that the connection can carry
  // another request. Never invites a body that waits for "100 Continue".
  bool discard(std::size_t limit);

 private:
  // Moves up to `size` body bytes into `into`; false on a read error (kept in error_).
  bool readSome(char* into, std::size_t size, std::size_t& got);
  bool sendContinue();
  void noteEnd();

  DeadlineSocket& socket_;
  boost::beast::flat_buffer& buffer_;
  RequestParser& parser_;
  SocketContext& context_;
  bool awaitsContinue_;  // the client waits for "100 Continue" before it sends the body
  bool overLimit_ = false;
  boost::system::error_code error_;
  std::optional<Result<std::string>> result_;
};
