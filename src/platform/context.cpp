#include "platform/context.h"

#include <poll.h>
#include <sys/socket.h>

#include <cerrno>

namespace {
class BackgroundContext : public Context {
 public:
  bool cancelled() const override { return false; }
};
}  // namespace

const Context& Context::background() {
  static const BackgroundContext context;
  return context;
}

bool SocketContext::cancelled() const {
  if (gone_ || parent_.cancelled()) return true;
  pollfd p{fd_, POLLIN | POLLRDHUP, 0};
  if (::poll(&p, 1, 0) <= 0) return false;
  if (p.revents & (POLLERR | POLLHUP | POLLNVAL)) {
    gone_ = true;
    return true;
  }
  // A half-close (POLLRDHUP) after a further request is no disconnect: that request still waits
  // for its answer, so only an end with nothing before it counts.
  char byte;
  ssize_t n = ::recv(fd_, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
  if ((n == 0 && !requestWaiting_) || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
    gone_ = true;
  }
  return gone_;
}
