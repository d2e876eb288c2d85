/*
 * Reads and writes each try a non-blocking recv or sendmsg first; when the socket would block,
 * poll waits no longer than the time left before the read or write deadline, and the try repeats.
 * Every failure, end of stream and time-out included, sets failed_ and leaves it set.
 * lingeringClose ends the sending side, drains the peer within a byte limit and a deadline, then
 * closes.
 */
#include "server/deadline_socket.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace {

int millisecondsUntil(DeadlineSocket::TimePoint deadline) {
  // No deadline: -1 lets poll wait without limit.
  if (deadline == DeadlineSocket::TimePoint::max()) return -1;
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
  // The cast truncates, so one millisecond is added to keep poll from waking just before the
  // deadline (1.7 ms left gives 2); the cap keeps the count within poll's int.
  return left.count() <= 0 ? 0 : static_cast<int>(std::min<long long>(left.count() + 1, 1 << 30));
}

boost::system::error_code lastError() { return {errno, boost::system::system_category()}; }

// A deadline that has passed ends the operation even when the socket could still serve it.
bool passed(DeadlineSocket::TimePoint deadline) {
  return deadline != DeadlineSocket::TimePoint::max() && std::chrono::steady_clock::now() >= deadline;
}

}  // namespace

bool DeadlineSocket::waitFor(short events, TimePoint deadline, boost::system::error_code& ec) {
  for (;;) {
    pollfd p{fd_, events, 0};
    int ready = ::poll(&p, 1, millisecondsUntil(deadline));
    // Readiness includes error and hang-up events; the next recv or send then reports them.
    if (ready > 0) return true;
    if (ready == 0) {
      ec = boost::asio::error::timed_out;
      return false;
    }
    if (errno != EINTR) {
      ec = lastError();
      return false;
    }
  }
}

bool DeadlineSocket::waitReadable(TimePoint deadline) {
  boost::system::error_code ec;
  return waitFor(POLLIN, deadline, ec);
}

std::size_t DeadlineSocket::readSome(void* data, std::size_t size, boost::system::error_code& ec) {
  ec = {};
  for (;;) {
    if (passed(readDeadline_)) {
      ec = boost::asio::error::timed_out;
      break;
    }
    ssize_t n = ::recv(fd_, data, size, MSG_DONTWAIT);
    if (n > 0) return static_cast<std::size_t>(n);
    // Zero bytes from a non-empty buffer means the peer ended the stream.
    if (n == 0) {
      ec = boost::asio::error::eof;
      break;
    }
    if (errno == EINTR) continue;
    if (errno != EAGAIN && errno != EWOULDBLOCK) {
      ec = lastError();
      break;
    }
    if (!waitFor(POLLIN, readDeadline_, ec)) break;
  }
  failed_ = true;
  return 0;
}

std::size_t DeadlineSocket::writeSome(const iovec* pieces, int count, boost::system::error_code& ec) {
  ec = {};
  msghdr message{};
  message.msg_iov = const_cast<iovec*>(pieces);
  message.msg_iovlen = static_cast<std::size_t>(count);
  for (;;) {
    if (passed(writeDeadline_)) {
      ec = boost::asio::error::timed_out;
      break;
    }
    ssize_t n = ::sendmsg(fd_, &message, MSG_DONTWAIT | MSG_NOSIGNAL);
    // A partial send is returned as is; MSG_NOSIGNAL makes a closed peer give EPIPE instead of a
    // signal.
    if (n >= 0) return static_cast<std::size_t>(n);
    if (errno == EINTR) continue;
    if (errno != EAGAIN && errno != EWOULDBLOCK) {
      ec = lastError();
      break;
    }
    if (!waitFor(POLLOUT, writeDeadline_, ec)) break;
  }
  failed_ = true;
  return 0;
}

void DeadlineSocket::close() {
  if (fd_ < 0) return;
  ::close(fd_);
  fd_ = -1;
}

void DeadlineSocket::lingeringClose(std::size_t limit, TimePoint deadline) {
  if (fd_ < 0) return;
  ::shutdown(fd_, SHUT_WR);
  char scratch[8192];
  boost::system::error_code ec;
  // The limit is checked before each read, so up to one scratch buffer beyond it may be dropped.
  for (std::size_t dropped = 0; dropped < limit && waitFor(POLLIN, deadline, ec);) {
    ssize_t n = ::recv(fd_, scratch, sizeof scratch, MSG_DONTWAIT);
    if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) break;
    if (n > 0) dropped += static_cast<std::size_t>(n);
  }
  close();
}
