/*
 * Hands each accepted socket to a new Session, started on the socket's own executor, and drives
 * one connection on a private loop for tests.
 */
#include "server/http_connection.h"

#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>

#include <unistd.h>

#include "platform/log.h"
#include "server/http_session.h"

namespace asio = boost::asio;
using tcp = asio::ip::tcp;

void startConnection(tcp::socket socket, const ConnectionShared& shared, IdleConnections& idle) {
  auto loop = socket.get_executor();
  // The posted task's copy of the shared pointer keeps the session alive until start runs.
  auto session = std::make_shared<Session>(std::move(socket), shared, idle);
  // Started on its own loop, which may be another than the caller's.
  asio::post(loop, [session] { session->start(); });
}

void serveConnection(int fd, const Router& router, const ServerTimeouts& timeouts, Inflight& inflight) {
  asio::io_context loop(1);
  ConnectionShared shared{router, timeouts, inflight, nullptr, Context::background()};
  tcp::socket socket(loop);
  boost::system::error_code ec;
  socket.assign(tcp::v4(), fd, ec);
  // assign takes the descriptor only on success, so on failure it is closed here.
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
