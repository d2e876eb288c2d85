#include "server/http_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <memory>
#include <thread>

#include "platform/log.h"
#include "server/http_connection.h"
#include "server/inflight.h"

namespace {

// Starts the connection's thread. The thread shares ownership of `inflight`, which a stopped
// server's caller may outlive.
void startConnection(int fd, const Handler& handler, const ServerTimeouts& timeouts,
                     std::shared_ptr<Inflight> inflight) {
  int on = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  try {
    std::thread([fd, &handler, timeouts, inflight] { serveConnection(fd, handler, timeouts, *inflight); }).detach();
  } catch (const std::system_error& e) {
    logf("http: cannot start a connection thread: {}", e.what());
    ::close(fd);
  }
}

Status stopServing(int listener, Inflight& inflight, std::chrono::milliseconds grace) {
  ::shutdown(listener, SHUT_RDWR);  // a listener shut down refuses new connections
  inflight.stop();
  logf("Stopping: no new connections; waiting for the requests in flight");
  int left = inflight.waitIdle(std::chrono::steady_clock::now() + grace);
  if (left > 0) logf("Stopped with {} requests unfinished", left);
  return {};
}

// Waits for a connection or the stop. True when the stop came.
bool waitForWork(int listener, int stopFd) {
  pollfd fds[2] = {{listener, POLLIN, 0}, {stopFd, POLLIN, 0}};
  while (::poll(fds, 2, -1) < 0) {
    if (errno != EINTR) return false;  // accept4 then reports what is wrong
  }
  return fds[1].revents != 0;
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

Status serve(int listener, const Handler& handler, const ServerTimeouts& timeouts, int stopFd) {
  auto inflight = std::make_shared<Inflight>();
  // Non-blocking, so that a connection gone between poll and accept cannot block the loop.
  ::fcntl(listener, F_SETFL, ::fcntl(listener, F_GETFL) | O_NONBLOCK);
  auto retryDelay = std::chrono::milliseconds(5);
  for (;;) {
    if (waitForWork(listener, stopFd)) return stopServing(listener, *inflight, timeouts.stop);
    int fd = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) {
      if (errno == EINTR || errno == ECONNABORTED || errno == EAGAIN || errno == EWOULDBLOCK) continue;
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
    startConnection(fd, handler, timeouts, inflight);
  }
}
