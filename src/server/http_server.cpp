#include "server/http_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http.hpp>
#include <boost/url/parse.hpp>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <ctime>
#include <thread>

#include "platform/log.h"
#include "server/deadline_socket.h"

namespace beast = boost::beast;
namespace http = beast::http;
using Clock = std::chrono::steady_clock;

namespace {

constexpr std::size_t kMaxHeaderBytes = 64 * 1024;

std::string httpDate() {
  std::time_t now = std::time(nullptr);
  std::tm utc{};
  ::gmtime_r(&now, &utc);
  char text[40];
  std::strftime(text, sizeof text, "%a, %d %b %Y %H:%M:%S GMT", &utc);
  return text;
}

// Splits the request target into the decoded path and the raw query. False when unusable.
bool splitTarget(std::string_view target, Request& request) {
  if (target == "*") {  // OPTIONS * names the server, not a path
    request.path = "*";
    return true;
  }
  auto url = target.starts_with('/') ? boost::urls::parse_origin_form(target) : boost::urls::parse_absolute_uri(target);
  if (!url) return false;
  request.path = url->path();
  if (request.path.empty()) request.path = "/";
  request.rawQuery = url->encoded_query();
  return true;
}

void sendSimple(DeadlineSocket& socket, http::status status, std::string_view text) {
  http::response<http::string_body> res{status, 11};
  res.set(http::field::content_type, "text/plain; charset=utf-8");
  res.set(http::field::connection, "close");
  res.body() = std::string(text);
  res.prepare_payload();
  beast::error_code ec;
  http::write(socket, res, ec);
}

// Reads at most kMaxRequestBody bytes of the body into the request. Returns true when the whole
// body was read, so the connection can carry another request.
bool readBody(DeadlineSocket& socket, beast::flat_buffer& buffer,
              http::request_parser<http::buffer_body>& parser, Request& request) {
  if (auto length = parser.content_length()) request.body.reserve(std::min<std::uint64_t>(*length, kMaxRequestBody));
  char chunk[64 * 1024];
  while (!parser.is_done() && request.body.size() < kMaxRequestBody) {
    std::size_t room = std::min(sizeof chunk, kMaxRequestBody - request.body.size());
    parser.get().body().data = chunk;
    parser.get().body().size = room;
    beast::error_code ec;
    http::read(socket, buffer, parser, ec);
    if (ec == http::error::need_buffer) ec = {};
    request.body.append(chunk, room - parser.get().body().size);
    if (ec) {
      request.bodyError = makeError("reading the request body: " + ec.message());
      return false;
    }
  }
  return parser.is_done();
}

bool expectsContinue(const http::request<http::buffer_body>& header) {
  auto expect = header[http::field::expect];
  return beast::iequals(expect, "100-continue");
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

// Serves the requests of one connection, one after another, then closes it.
void serveRequests(int fd, const Handler& handler, const ServerTimeouts& timeouts) {
  DeadlineSocket socket(fd);
  SocketContext context(fd);
  beast::flat_buffer buffer;
  for (bool first = true;; first = false) {
    if (!first && buffer.size() == 0 && !socket.waitReadable(Clock::now() + timeouts.idle)) break;
    auto started = Clock::now();
    http::request_parser<http::buffer_body> parser;
    parser.header_limit(kMaxHeaderBytes);
    parser.body_limit(boost::none);
    socket.setReadDeadline(started + timeouts.header);
    beast::error_code ec;
    http::read_header(socket, buffer, parser, ec);
    if (ec == http::error::header_limit) {
      sendSimple(socket, http::status::request_header_fields_too_large, "431 Request Header Fields Too Large");
      break;
    }
    if (ec == http::error::end_of_stream || ec == boost::asio::error::eof || ec == boost::asio::error::timed_out) break;
    if (ec) {
      sendSimple(socket, http::status::bad_request, "400 Bad Request");
      break;
    }
    socket.setWriteDeadline(Clock::now() + timeouts.write);
    auto& header = parser.get();
    Request request;
    request.method = std::string(header.method_string());
    if (!splitTarget(header.target(), request)) {
      sendSimple(socket, http::status::bad_request, "400 Bad Request: malformed request target");
      break;
    }
    for (const auto& field : header) request.headers.emplace_back(field.name_string(), field.value());
    request.context = &context;
    socket.setReadDeadline(started + timeouts.request);
    if (expectsContinue(header) && !parser.is_done()) {
      http::response<http::empty_body> proceed{http::status::continue_, 11};
      http::write(socket, proceed, ec);
      if (ec) break;
    }
    bool wholeBody = readBody(socket, buffer, parser, request);
    bool keepAlive = wholeBody && parser.keep_alive();
    Response response;
    handler(response, request);
    writeResponse(socket, request, response, keepAlive);
    if (!keepAlive || socket.failed()) break;
  }
  socket.close();
}

// A thread's entry: nothing may escape it, or the whole process would end.
void serveConnection(int fd, const Handler& handler, ServerTimeouts timeouts) {
  try {
    serveRequests(fd, handler, timeouts);
  } catch (const std::exception& e) {
    logf("http: connection dropped: {}", e.what());
  }
}

}  // namespace

Result<int> listenLoopback(const std::string& port) {
  std::string address = "127.0.0.1:" + port;
  unsigned number = 0;
  auto [end, parseError] = std::from_chars(port.data(), port.data() + port.size(), number);
  if (parseError != std::errc() || end != port.data() + port.size() || number > 65535) {
    return makeError("listen tcp " + address + ": unknown port");
  }
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return makeError("listen tcp " + address + ": " + std::strerror(errno));
  int on = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(number));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd, SOMAXCONN) != 0) {
    std::string cause = std::strerror(errno);
    ::close(fd);
    return makeError("listen tcp " + address + ": " + cause);
  }
  return fd;
}

Error serve(int listener, const Handler& handler, const ServerTimeouts& timeouts) {
  auto retryDelay = std::chrono::milliseconds(5);
  for (;;) {
    int fd = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) {
      if (errno == EINTR || errno == ECONNABORTED) continue;
      if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
        // Running out of descriptors passes; wait a little longer each time.
        logf("http: Accept error: {}; retrying in {}ms", std::strerror(errno), retryDelay.count());
        std::this_thread::sleep_for(retryDelay);
        retryDelay = std::min(retryDelay * 2, std::chrono::milliseconds(1000));
        continue;
      }
      return makeError(std::string("accept: ") + std::strerror(errno));
    }
    retryDelay = std::chrono::milliseconds(5);
    int on = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    try {
      std::thread(serveConnection, fd, std::cref(handler), timeouts).detach();
    } catch (const std::system_error& e) {
      logf("http: cannot start a connection thread: {}", e.what());
      ::close(fd);
    }
  }
}
