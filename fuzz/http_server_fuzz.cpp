// Raw bytes into the HTTP server: the input is sent on one end of a socket pair, which is then
// half-closed, while the server's connection loop serves the other end with the process's routes
// (/mcp, /health, and an echo of the body). Whatever arrives, the server ends the connection
// within its time-outs and sends nothing but HTTP/1.1 responses.

#include <sys/socket.h>
#include <unistd.h>

#include <thread>

#include "fuzz_app.h"
#include "fuzz_input.h"
#include "mcp/endpoint.h"
#include "server/health.h"
#include "server/connection.h"
#include "server/router.h"

namespace {

using namespace std::chrono_literals;

const Router& routes(fuzz_detail::FuzzServer& server) {
  static Router* router = [&server] {
    auto* r = new Router;
    auto readsBody = [](const Request&) { return true; };
    r->handle("/health", [&server](Response& w, const Request& q) { health(server.tokens, Clock::system(), w, q); });
    const McpRoute& route = server.mcpRoute;
    r->handle("/mcp", [&route](Response& w, const Request& q) { mcp(route, w, q); },
              {[&route](Response& w, const Request& q) { return mcpAdmit(route.admission, w, q); }, mcpReadsBody});
    r->handle("/echo", [](Response& w, const Request& q) {
      auto body = q.readBody();
      w.body = body ? body.value() : body.error().text;
    }, {nullptr, readsBody});
    return r;
  }();
  return *router;
}

std::string readAll(int fd) {
  std::string received;
  char buffer[8192];
  for (;;) {
    ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
    if (n <= 0) return received;
    received.append(buffer, static_cast<std::size_t>(n));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzInput input(data, size);
  const Router& router = routes(fuzzServer(input.takeByte()));
  int ends[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) fuzzFailure("a socket pair");
  std::string_view bytes = input.rest();
  // The input fits the socket's buffer (libFuzzer's inputs stay far below it), so this never waits.
  (void)::send(ends[0], bytes.data(), bytes.size(), MSG_NOSIGNAL);
  ::shutdown(ends[0], SHUT_WR);

  static Inflight inflight;
  ServerTimeouts timeouts{200ms, 400ms, 400ms, 200ms, 200ms};
  std::thread server([&] { serveConnection(ends[1], router, timeouts, inflight); });
  std::string sent = readAll(ends[0]);
  server.join();
  ::close(ends[0]);
  fuzzCheck(sent.empty() || sent.starts_with("HTTP/1.1 "), "only HTTP/1.1 responses", sent.substr(0, 200));
  return 0;
}
