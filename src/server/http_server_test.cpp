#include "server/http_server.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <condition_variable>
#include <mutex>
#include <thread>

#include "server/connection.h"

namespace {

using namespace std::chrono_literals;

// A server with short time-outs on an ephemeral port, echoing what its handler saw.
class ServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto listener = listenLoopback("0");
    ASSERT_TRUE(listener.ok());
    listener_ = listener.value();
    sockaddr_in addr{};
    socklen_t length = sizeof addr;
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&addr), &length);
    port_ = ntohs(addr.sin_port);
    ServerTimeouts timeouts{300ms, 600ms, 2s, 300ms};
    thread_ = std::thread([this, timeouts] { (void)serve(listener_, router_, timeouts, -1, workers_); });
  }
  void TearDown() override {
    release();
    ::shutdown(listener_, SHUT_RDWR);
    thread_.join();
    ::close(listener_);
  }

  int connectClient() const {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port_);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    EXPECT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    return fd;
  }
  static void sendText(int fd, std::string_view text) { ::send(fd, text.data(), text.size(), MSG_NOSIGNAL); }
  // Everything the server sends until it closes the connection (or 3 s pass).
  static std::string readUntilClosed(int fd) {
    std::string received;
    char buf[4096];
    for (auto until = std::chrono::steady_clock::now() + 3s; std::chrono::steady_clock::now() < until;) {
      pollfd p{fd, POLLIN, 0};
      if (::poll(&p, 1, 100) <= 0) continue;
      ssize_t n = ::recv(fd, buf, sizeof buf, 0);
      if (n <= 0) return received;
      received.append(buf, static_cast<std::size_t>(n));
    }
    return received + "<still open>";
  }

  // Lets the handlers of "/slow" return.
  void release() {
    std::lock_guard lock(mu_);
    released_ = true;
    changed_.notify_all();
  }

  Handler handler_ = [this](Response& response, const Request& request) {
    if (request.path == "/slow") {
      std::unique_lock lock(mu_);
      changed_.wait_for(lock, 5s, [this] { return released_; });
    }
    response.setHeader("Content-Type", "text/plain");
    auto body = request.readBody();
    response.body = request.method + " " + request.path + " ?" + request.rawQuery + " " +
                    (body ? std::to_string(body.value().size()) : "0 body-error");
  };
  // The body of "/unread" is not read; "/slow" blocks until released, on a worker thread.
  Router router_ = [this] {
    Router router;
    auto readsBody = [](const Request&) { return true; };
    for (const char* path : {"/", "/a b", "/h", "/p", "/fast", "/next"}) router.handle(path, handler_, {nullptr, readsBody});
    router.handle("/slow", onWorkerThread(handler_), {nullptr, readsBody});
    router.handle("/unread", handler_);
    auto refuseAll = [](Response& response, const Request&) {
      writeText(response, 403, "refused");
      return false;
    };
    router.handle("/refused", handler_, {refuseAll, readsBody});
    return router;
  }();
  WorkerPool::Limits workers_ = WorkerPool::kDefaultLimits;
  std::mutex mu_;
  std::condition_variable changed_;
  bool released_ = false;
  int listener_ = -1;
  std::uint16_t port_ = 0;
  std::thread thread_;
};

TEST_F(ServerTest, KeepAliveHeadAndContinue) {
  int fd = connectClient();
  sendText(fd, "GET /a%20b?x=1 HTTP/1.1\r\nHost: h\r\n\r\nHEAD /h HTTP/1.1\r\nHost: h\r\n\r\n");
  sendText(fd, "POST /p HTTP/1.1\r\nHost: h\r\nContent-Length: 3\r\nExpect: 100-continue\r\nConnection: close\r\n\r\n");
  std::string first = readUntilClosed(fd);  // the server waits for the body after its 100 Continue
  EXPECT_NE(first.find("GET /a b ?x=1 0"), std::string::npos);
  EXPECT_NE(first.find("HTTP/1.1 100 Continue"), std::string::npos);
  EXPECT_EQ(first.find("HEAD /h"), std::string::npos) << "a HEAD answer carries no body";
  // Between the GET answer and the interim 100 stands the HEAD answer: a head that announces the
  // length of the body a GET would get ("HEAD /h ? 0"), and then nothing of that body.
  const std::string getBody = "GET /a b ?x=1 0";
  std::size_t getEnd = first.find(getBody);
  ASSERT_NE(getEnd, std::string::npos) << first;
  std::string afterGet = first.substr(getEnd + getBody.size());
  EXPECT_TRUE(afterGet.starts_with("HTTP/1.1 200 OK\r\n")) << afterGet;
  std::size_t headEnd = afterGet.find("\r\n\r\n");
  ASSERT_NE(headEnd, std::string::npos) << afterGet;
  EXPECT_NE(afterGet.substr(0, headEnd + 2).find("\r\nContent-Length: 11\r\n"), std::string::npos) << afterGet;
  EXPECT_TRUE(afterGet.substr(headEnd + 4).starts_with("HTTP/1.1 100 Continue\r\n")) << afterGet;
  ::close(fd);
}

TEST_F(ServerTest, MalformedRequestGets400) {
  int fd = connectClient();
  sendText(fd, "NOT A REQUEST\r\n\r\n");
  EXPECT_EQ(readUntilClosed(fd).rfind("HTTP/1.1 400", 0), 0u);
  ::close(fd);
}

TEST_F(ServerTest, TimeOuts) {
  int header = connectClient();
  sendText(header, "GET / HTTP/1.1\r\n");  // never finished: closed after the header time-out
  EXPECT_EQ(readUntilClosed(header), "");
  ::close(header);

  int body = connectClient();
  sendText(body, "POST /p HTTP/1.1\r\nHost: h\r\nContent-Length: 10\r\n\r\nabc");
  std::string answer = readUntilClosed(body);  // the whole-request time-out cuts the body
  EXPECT_NE(answer.find("POST /p ? 0 body-error"), std::string::npos) << answer;
  ::close(body);

  int idle = connectClient();
  sendText(idle, "GET / HTTP/1.1\r\nHost: h\r\n\r\n");
  std::string served = readUntilClosed(idle);  // answered, then closed after the idle time-out
  EXPECT_NE(served.find("GET / ? 0"), std::string::npos);
  EXPECT_EQ(served.find("<still open>"), std::string::npos);
  ::close(idle);
}

TEST_F(ServerTest, BodyIsCutAtTheLimit) {
  int fd = connectClient();
  std::string big(kMaxRequestBody + 10, 'x');
  sendText(fd, "POST /p HTTP/1.1\r\nHost: h\r\nContent-Length: " + std::to_string(big.size()) + "\r\n\r\n");
  std::thread writer([&] { sendText(fd, big); });
  std::string answer = readUntilClosed(fd);
  writer.join();
  EXPECT_TRUE(answer.ends_with("POST /p ? " + std::to_string(kMaxRequestBody))) << answer.substr(0, 300);
  ::close(fd);
}

TEST_F(ServerTest, ABlockingHandlerHoldsUpNoOtherConnection) {
  // More waiting handlers than there are loops: one of them shares the loop of the last request.
  std::vector<int> slow;
  for (int i = 0; i < 9; ++i) {
    slow.push_back(connectClient());
    sendText(slow.back(), "GET /slow HTTP/1.1\r\nHost: h\r\nConnection: close\r\n\r\n");
  }
  int fast = connectClient();
  sendText(fast, "GET /fast HTTP/1.1\r\nHost: h\r\nConnection: close\r\n\r\n");
  EXPECT_NE(readUntilClosed(fast).find("GET /fast ? 0"), std::string::npos);
  release();
  for (int fd : slow) {
    EXPECT_NE(readUntilClosed(fd).find("GET /slow ? 0"), std::string::npos);
    ::close(fd);
  }
  ::close(fast);
}

// One worker thread and room for one call to wait for it.
class SmallPoolTest : public ServerTest {
 protected:
  SmallPoolTest() { workers_ = WorkerPool::Limits{1, 1}; }
};

TEST_F(SmallPoolTest, ACallBeyondThePoolAndItsQueueIsAnsweredAtOnce) {
  std::vector<int> calls;
  for (int i = 0; i < 3; ++i) {
    calls.push_back(connectClient());
    sendText(calls.back(), "GET /slow HTTP/1.1\r\nHost: h\r\nConnection: close\r\n\r\n");
  }
  // While the first call holds the thread and the second waits for it, the third (whichever of
  // them the server took last) is answered without waiting for either.
  std::vector<pollfd> waiting;
  for (int fd : calls) waiting.push_back(pollfd{fd, POLLIN, 0});
  ASSERT_EQ(::poll(waiting.data(), waiting.size(), 5000), 1);
  for (std::size_t i = 0; i < calls.size(); ++i) {
    if (waiting[i].revents == 0) continue;
    std::string refused = readUntilClosed(calls[i]);
    EXPECT_EQ(refused.rfind("HTTP/1.1 503 Service Unavailable\r\n", 0), 0u) << refused;
    EXPECT_NE(refused.find("\r\nRetry-After: 1\r\n"), std::string::npos) << refused;
    EXPECT_TRUE(refused.ends_with("{\"error\":\"busy: too many calls in progress; try again shortly\"}\n")) << refused;
  }
  release();
  for (std::size_t i = 0; i < calls.size(); ++i) {
    if (waiting[i].revents == 0) {
      EXPECT_NE(readUntilClosed(calls[i]).find("GET /slow ? 0"), std::string::npos);
    }
    ::close(calls[i]);
  }
}

TEST_F(ServerTest, AnUnreadBodyIsDroppedAndTheConnectionKept) {
  int fd = connectClient();
  sendText(fd, "POST /unread HTTP/1.1\r\nHost: h\r\nContent-Length: 5\r\n\r\nhello"
               "GET /next HTTP/1.1\r\nHost: h\r\nConnection: close\r\n\r\n");
  std::string answers = readUntilClosed(fd);
  EXPECT_NE(answers.find("POST /unread ? 0 body-error"), std::string::npos) << answers;
  EXPECT_NE(answers.find("GET /next ? 0"), std::string::npos) << answers;
  ::close(fd);
}

// A request its route does not admit is answered from its header alone: its handler never runs,
// and its body is neither invited nor kept.
TEST_F(ServerTest, ARefusedRequestReachesNoHandlerAndNoBodyIsInvited) {
  int fd = connectClient();
  sendText(fd, "POST /refused HTTP/1.1\r\nHost: h\r\nContent-Length: 5\r\nExpect: 100-continue\r\n\r\n");
  std::string answer = readUntilClosed(fd);
  EXPECT_EQ(answer.rfind("HTTP/1.1 403 Forbidden\r\n", 0), 0u) << answer;
  EXPECT_TRUE(answer.ends_with("\r\n\r\nrefused\n")) << answer;
  EXPECT_EQ(answer.find("100 Continue"), std::string::npos) << answer;
  EXPECT_EQ(answer.find("POST /refused"), std::string::npos) << "the handler ran";
  ::close(fd);
}

TEST(ServeConnection, DrivesOneConnectionOnTheCallingThread) {
  int ends[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends), 0);
  std::string request = "POST /p?q HTTP/1.1\r\nHost: h\r\nContent-Length: 3\r\n\r\nabc";
  ::send(ends[1], request.data(), request.size(), MSG_NOSIGNAL);
  ::shutdown(ends[1], SHUT_WR);  // a pipelined request and the end: both are served
  Inflight inflight;
  Router echo;
  echo.handle("/p", [](Response& response, const Request& r) { response.body = r.path + " " + r.readBody().value(); },
              {nullptr, [](const Request&) { return true; }});
  serveConnection(ends[0], echo, ServerTimeouts{}, inflight);
  std::string answer;
  char buf[4096];
  for (ssize_t n; (n = ::recv(ends[1], buf, sizeof buf, 0)) > 0;) answer.append(buf, static_cast<std::size_t>(n));
  EXPECT_EQ(answer.rfind("HTTP/1.1 200 OK\r\n", 0), 0u) << answer;
  EXPECT_TRUE(answer.ends_with("\r\n\r\n/p abc")) << answer;
  ::close(ends[1]);
}

TEST(Listen, BadPorts) {
  EXPECT_FALSE(listenLoopback("abc").ok());
  EXPECT_FALSE(listenLoopback("70000").ok());
}

}  // namespace
