#include "server/http_server.h"

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/posix/stream_descriptor.hpp>
#include <boost/asio/steady_timer.hpp>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include "platform/log.h"
#include "platform/mutex.h"
#include "server/connection.h"
#include "server/idle_connections.h"
#include "server/inflight.h"
#include "server/worker_pool.h"

namespace asio = boost::asio;
using tcp = asio::ip::tcp;
using error_code = boost::system::error_code;

namespace {

// The first pause before accepting again after a failed accept.
constexpr std::chrono::milliseconds kFirstRetry{5};
// How many idle connections a failed accept closes, over all loops: room for a few new ones, and
// for what their calls open, without ending every kept-alive connection at once.
constexpr int kIdleClosedAtOnce = 8;

// One event loop per I/O thread, each run by its thread alone; connections go to them in turn.
class Loops {
 public:
  Loops() {
    unsigned count = std::clamp(std::thread::hardware_concurrency(), 1u, 8u);
    for (unsigned i = 0; i < count; ++i) {
      contexts_.push_back(std::make_unique<asio::io_context>(1));
      guards_.push_back(asio::make_work_guard(*contexts_.back()));
      idle_.push_back(std::make_unique<IdleConnections>());
    }
  }
  asio::io_context& first() { return *contexts_.front(); }
  // The loop for the next connection, in turn, and its idle list. Called by the first loop alone.
  std::size_t next() { return next_++ % contexts_.size(); }
  asio::io_context& context(std::size_t loop) { return *contexts_[loop]; }
  IdleConnections& idle(std::size_t loop) { return *idle_[loop]; }

  // How many connections wait for their next request, over all loops.
  int idleCount() const {
    int count = 0;
    for (const auto& idle : idle_) count += idle->size();
    return count;
  }
  // Has each loop close its share of `count` connections that have waited longest.
  void closeIdle(int count) {
    int share = std::max<int>(1, count / static_cast<int>(contexts_.size()));
    for (std::size_t loop = 0; loop < contexts_.size(); ++loop) {
      asio::post(*contexts_[loop], [idle = idle_[loop].get(), share] { idle->closeOldest(share); });
    }
  }

  Status start() {
    try {
      for (auto& context : contexts_) threads_.emplace_back([&context] { run(*context); });
    } catch (const std::system_error& e) {
      return makeError(std::string("cannot start the I/O threads: ") + e.what());
    }
    return {};
  }
  void stop() {
    for (auto& context : contexts_) context->stop();
    for (auto& thread : threads_) thread.join();
    threads_.clear();
  }

 private:
  static void run(asio::io_context& context) {
    holdLogLines();
    while (!context.stopped()) {
      try {
        runTurn(context);
      } catch (const std::exception& e) {
        logf("http: connection dropped: {}", e.what());
      }
      flushLogLines();
    }
  }

  // One turn: waits for work, does what is ready (a bounded amount, so that the log lines of a
  // busy loop still go out often), and returns; the caller then writes the turn's log lines.
  static void runTurn(asio::io_context& context) {
    constexpr int kMostHandlers = 64;
    if (context.run_one() == 0) return;
    int handled = 1;
    while (handled < kMostHandlers && context.poll_one() > 0) ++handled;
  }

  std::vector<std::unique_ptr<asio::io_context>> contexts_;
  std::vector<asio::executor_work_guard<asio::io_context::executor_type>> guards_;
  std::vector<std::unique_ptr<IdleConnections>> idle_;  // one per loop, touched on that loop
  std::vector<std::thread> threads_;
  std::size_t next_ = 0;
};

// A running server: its loops, the accepting side, the worker threads and what every connection
// shares. Its end cancels whatever requests still run, stops the loops, then joins the workers
// (declared after the loops, they go first) before the loops and their connections go.
class Server {
 public:
  Server(const Router& router, const ServerTimeouts& timeouts, WorkerPool::Limits workers)
      : shared_{router, timeouts, inflight_, &workers_, halt_},
        acceptor_(loops_.first()),
        stopWatch_(loops_.first()),
        retry_(loops_.first()),
        workers_(workers) {}
  ~Server() {
    halt_.cancel();
    loops_.stop();
  }

  Status start(int listener, int stopFd);
  // Waits until the stop arrives (success) or accepting fails for good.
  Status wait() EXCLUDES(mu_);
  Inflight& inflight() { return inflight_; }
  // Cancels the work of every request still being served: their calls end with an error.
  void cancelRequests() { halt_.cancel(); }

 private:
  void accept();
  void onAccept(error_code ec, tcp::socket socket, std::size_t loop);
  void retryAccept(int code);
  void finish(Status outcome) EXCLUDES(mu_);
  bool finished() EXCLUDES(mu_);

  Inflight inflight_;
  ManualContext halt_;
  ConnectionShared shared_;
  Loops loops_;
  tcp::acceptor acceptor_;
  asio::posix::stream_descriptor stopWatch_;
  asio::steady_timer retry_;
  WorkerPool workers_;
  std::chrono::milliseconds retryDelay_{kFirstRetry};
  Mutex mu_;
  std::condition_variable_any done_;
  std::optional<Status> outcome_ GUARDED_BY(mu_);
};

Status Server::start(int listener, int stopFd) {
  // The acceptor closes its descriptor: it gets a copy, and the caller keeps the listener.
  int own = ::fcntl(listener, F_DUPFD_CLOEXEC, 0);
  error_code ec;
  if (own < 0 || acceptor_.assign(tcp::v4(), own, ec)) {
    if (own >= 0) ::close(own);
    return makeError(std::string("listen: ") + (own < 0 ? std::strerror(errno) : ec.message()));
  }
  if (stopFd >= 0) {
    int watched = ::fcntl(stopFd, F_DUPFD_CLOEXEC, 0);
    if (watched < 0 || stopWatch_.assign(watched, ec)) return makeError("stop signal: cannot watch its descriptor");
    stopWatch_.async_wait(asio::posix::descriptor_base::wait_read, [this](error_code ec) {
      if (!ec) finish({});
    });
  }
  accept();
  return loops_.start();
}

void Server::accept() {
  std::size_t loop = loops_.next();
  acceptor_.async_accept(loops_.context(loop), [this, loop](error_code ec, tcp::socket socket) {
    onAccept(ec, std::move(socket), loop);
  });
}

void Server::onAccept(error_code ec, tcp::socket socket, std::size_t loop) {
  if (!ec) {
    retryDelay_ = kFirstRetry;
    socket.set_option(tcp::no_delay(true), ec);
    startConnection(std::move(socket), shared_, loops_.idle(loop));
    return accept();
  }
  if (finished()) return;  // the listener was shut down for the stop
  int code = ec.category() == boost::system::system_category() ? ec.value() : 0;
  if (code == EMFILE || code == ENFILE || code == ENOBUFS || code == ENOMEM) return retryAccept(code);
  finish(makeError("accept: " + ec.message()));
}

// Out of descriptors, connections that wait for their next request make room for the one that
// waits to be accepted; with none to close, or out of memory, waiting a little longer each time
// lets it pass. Either way the accept is tried again after a pause, never in a busy loop.
// The error's text comes from strerror, not from the error_code: that is a virtual call, which the
// undefined-behaviour sanitizer checks through a pipe, and no pipe opens without descriptors.
void Server::retryAccept(int code) {
  int idle = code == EMFILE || code == ENFILE ? loops_.idleCount() : 0;
  if (idle > 0) {
    int closing = std::min(idle, kIdleClosedAtOnce);
    logf("http: Accept error: {}; closing {} idle connections", std::strerror(code), closing);
    loops_.closeIdle(closing);
    retryDelay_ = kFirstRetry;
  } else {
    logf("http: Accept error: {}; retrying in {}ms", std::strerror(code), retryDelay_.count());
  }
  retry_.expires_after(retryDelay_);
  retry_.async_wait([this](error_code ec) {
    if (!ec) accept();
  });
  if (idle == 0) retryDelay_ = std::min(retryDelay_ * 2, std::chrono::milliseconds(1000));
}

void Server::finish(Status outcome) {
  MutexLock hold(mu_);
  if (!outcome_) outcome_ = std::move(outcome);
  done_.notify_all();
}

bool Server::finished() {
  MutexLock hold(mu_);
  return outcome_.has_value();
}

Status Server::wait() {
  MutexLock hold(mu_);
  while (!outcome_) done_.wait(mu_);
  return *outcome_;
}

// How long requests cancelled at the end of a stop get to send their answers.
constexpr auto kCancelledAnswerWait = std::chrono::seconds(2);

// Stops accepting and lets the requests in flight finish; those still running after `grace` are
// cancelled, and get a moment to answer.
void stopServing(int listener, Server& server, std::chrono::milliseconds grace) {
  ::shutdown(listener, SHUT_RDWR);  // a listener shut down refuses new connections
  server.inflight().stop();
  logf("Stopping: no new connections; waiting for the requests in flight");
  int left = server.inflight().waitIdle(std::chrono::steady_clock::now() + grace);
  if (left == 0) return;
  logf("Stopped with {} requests unfinished; cancelling them", left);
  server.cancelRequests();
  server.inflight().waitIdle(std::chrono::steady_clock::now() + kCancelledAnswerWait);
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

Status serve(int listener, const Router& router, const ServerTimeouts& timeouts, int stopFd,
             WorkerPool::Limits workers) {
  auto server = std::make_unique<Server>(router, timeouts, workers);
  Status started = server->start(listener, stopFd);
  Status outcome = started ? server->wait() : started;
  if (outcome) stopServing(listener, *server, timeouts.stop);
  return outcome;
}
