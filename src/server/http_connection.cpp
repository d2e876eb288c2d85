#include "server/http_connection.h"

#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http.hpp>

#include <ctime>

#include "platform/log.h"
#include "server/deadline_socket.h"
#include "server/request_body.h"
#include "server/request_target.h"

namespace beast = boost::beast;
namespace http = beast::http;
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

enum class Next { kKeepAlive, kClose, kLingerAndClose };

std::string httpDate() {
  std::time_t now = std::time(nullptr);
  std::tm utc{};
  ::gmtime_r(&now, &utc);
  char text[40];
  std::strftime(text, sizeof text, "%a, %d %b %Y %H:%M:%S GMT", &utc);
  return text;
}

// Answers a request the server refuses itself, before or instead of its handler.
Next refuse(DeadlineSocket& socket, http::status status, std::string_view text) {
  http::response<http::string_body> res{status, 11};
  res.set(http::field::content_type, "text/plain; charset=utf-8");
  res.set(http::field::connection, "close");
  res.body() = std::string(text);
  res.prepare_payload();
  beast::error_code ec;
  http::write(socket, res, ec);
  return Next::kLingerAndClose;
}

// HTTP/1.1 requires exactly one Host header; HTTP/1.0 may go without.
bool hostValid(const http::request<http::buffer_body>& header) {
  auto hosts = header.count(http::field::host);
  return hosts == 1 || (hosts == 0 && header.version() < 11);
}

void writeResponse(DeadlineSocket& socket, const Request& request, Response& response, bool keepAlive) {
  http::response<http::string_body> res{static_cast<http::status>(response.status), 11};
  for (auto& [name, value] : response.headers) res.insert(name, value);
  res.set(http::field::date, httpDate());
  if (!keepAlive) res.set(http::field::connection, "close");
  res.body() = std::move(response.body);
  res.prepare_payload();
  beast::error_code ec;
  http::response_serializer<http::string_body> serializer{res};
  if (request.method == "HEAD") {
    http::write_header(socket, serializer, ec);
  } else {
    http::write(socket, serializer, ec);
  }
}

Request makeRequest(const http::request<http::buffer_body>& header, RequestTarget target, const Context& context) {
  Request request;
  request.method = std::string(header.method_string());
  request.path = std::move(target.path);
  request.rawQuery = std::move(target.rawQuery);
  for (const auto& field : header) request.headers.emplace_back(field.name_string(), field.value());
  request.context = &context;
  return request;
}

struct Connection {
  DeadlineSocket& socket;
  beast::flat_buffer& buffer;
  SocketContext& context;
  const Handler& handler;
  const ServerTimeouts& timeouts;
  Inflight& inflight;
};

// Hands a request whose header has been read to the handler and writes its answer.
Next handle(Connection& c, RequestParser& parser, RequestTarget target, Clock::time_point started) {
  c.socket.setWriteDeadline(Clock::now() + c.timeouts.write);
  Request request = makeRequest(parser.get(), std::move(target), c.context);
  RequestBody body(c.socket, c.buffer, parser, c.context);
  request.bodySource = &body;
  Response response;
  c.handler(response, request);
  // Whatever the handler left of the body: a short rest already on its way is dropped, so that
  // the connection can carry on; a longer one (or one still waiting for 100 Continue) ends it.
  c.socket.setReadDeadline(std::min(Clock::now() + kDiscardWait, started + c.timeouts.request));
  bool keepAlive = body.discard(kDiscardLimit) && parser.keep_alive() && !c.inflight.stopping();
  if (body.overLimit()) {
    return refuse(c.socket, http::status::request_header_fields_too_large, "431 Request Header Fields Too Large");
  }
  writeResponse(c.socket, request, response, keepAlive);
  if (c.socket.failed()) return Next::kClose;
  return keepAlive ? Next::kKeepAlive : Next::kLingerAndClose;
}

// Reads one request's header and serves the request.
Next serveRequest(Connection& c) {
  auto started = Clock::now();
  RequestParser parser;
  parser.header_limit(kMaxHeaderBytes);
  parser.body_limit(boost::none);
  c.socket.setReadDeadline(started + c.timeouts.header);
  beast::error_code ec;
  http::read_header(c.socket, c.buffer, parser, ec);
  if (ec == http::error::header_limit || ec == http::error::buffer_overflow) {
    return refuse(c.socket, http::status::request_header_fields_too_large, "431 Request Header Fields Too Large");
  }
  if (ec == http::error::end_of_stream || ec == boost::asio::error::eof || ec == boost::asio::error::timed_out) {
    return Next::kClose;
  }
  if (ec) return refuse(c.socket, http::status::bad_request, "400 Bad Request");
  InflightRequest counted(c.inflight);
  if (!hostValid(parser.get())) return refuse(c.socket, http::status::bad_request, "400 Bad Request: bad Host header");
  auto target = parseRequestTarget(parser.get().target());
  if (!target) return refuse(c.socket, http::status::bad_request, "400 Bad Request: malformed request target");
  c.socket.setReadDeadline(started + c.timeouts.request);
  return handle(c, parser, std::move(*target), started);
}

void serveRequests(int fd, const Handler& handler, const ServerTimeouts& timeouts, Inflight& inflight) {
  DeadlineSocket socket(fd);
  SocketContext context(fd);
  beast::flat_buffer buffer(kMaxHeaderBytes);  // bounded: no line of a request may outgrow it
  Connection c{socket, buffer, context, handler, timeouts, inflight};
  Next next = Next::kKeepAlive;
  for (bool first = true; next == Next::kKeepAlive && !inflight.stopping(); first = false) {
    if (!first && buffer.size() == 0 && !socket.waitReadable(Clock::now() + timeouts.idle)) break;
    if (inflight.stopping()) break;  // a stopping server takes no new request
    next = serveRequest(c);
  }
  if (next == Next::kLingerAndClose) socket.lingeringClose(kDiscardLimit, Clock::now() + kLingerTime);
  socket.close();
}

}  // namespace

void serveConnection(int fd, const Handler& handler, const ServerTimeouts& timeouts, Inflight& inflight) {
  try {
    serveRequests(fd, handler, timeouts, inflight);
  } catch (const std::exception& e) {
    logf("http: connection dropped: {}", e.what());
  }
}
