/*
 * Exercises the libcurl client against a small HTTP/1.1 server that runs in the same process on
 * loopback. TestServer accepts connections on its own thread and serves each one on a worker
 * thread. Every request it parses is recorded and then handed to a Responder, whose After value
 * decides what happens to the connection next. Tests send through `exchange`, which gathers the
 * body, counts sink calls and times the call, and then compare the result's head, body and
 * bodyError with what the server recorded. The server's destructor shuts down open sockets and
 * wakes stalled responders, so every thread can be joined.
 */
#include "platform/curl_http_client.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

struct SeenRequest {
  // Filled by `read`; each header line has its trailing CR already removed.
  std::vector<std::string> lines;  // request line, then header lines as received
  std::string body;
};

// Returned by a responder. kKeepOpen lets `serve` read the next request on the same socket, kClose
// ends with a normal close, and kReset closes with zero linger.
enum class After { kKeepOpen, kClose, kReset };

class TestServer;
using Responder = std::function<After(TestServer& server, int fd, const SeenRequest& request)>;

void writeAll(int fd, std::string_view data) {
  while (!data.empty()) {
    // `send` may write only part of the data, hence the loop. MSG_NOSIGNAL turns a write to a
    // socket the client has closed into an error instead of SIGPIPE. On an error or a zero-byte
    // write the function just stops, leaving the test to judge the client's side.
    ssize_t n = ::send(fd, data.data(), data.size(), MSG_NOSIGNAL);
    if (n <= 0) return;
    data.remove_prefix(static_cast<size_t>(n));
  }
}

// A tiny HTTP/1.1 server on 127.0.0.1: it records every request it reads, counts connections,
// and lets the test's responder write the answer byte by byte.
class TestServer {
 public:
  explicit TestServer(Responder responder) : responder_(std::move(responder)) {
    // The address is zero-initialised, so sin_port is 0 and the kernel picks a free port;
    // `getsockname` then reads that port back.
    listenFd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    EXPECT_EQ(::bind(listenFd_, reinterpret_cast<sockaddr*>(&address), size), 0) << std::strerror(errno);
    ::listen(listenFd_, 16);
    ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&address), &size);
    port_ = ntohs(address.sin_port);
    // The acceptor starts last, after port_ is set, because `url` reads port_ from the test
    // thread.
    acceptor_ = std::thread([this] { acceptLoop(); });
  }

  ~TestServer() {
    {
      std::lock_guard<std::mutex> guard(mu_);
      stopping_ = true;
      for (int fd : open_) ::shutdown(fd, SHUT_RDWR);
    }
    // Wakes responders blocked in `stall`, so their workers can return and be joined.
    stopped_.notify_all();
    ::shutdown(listenFd_, SHUT_RDWR);
    // The acceptor is joined before the workers because it may still be appending to workers_
    // until `accept` fails. Shutting the listening socket down is what makes `accept` fail.
    acceptor_.join();
    for (std::thread& t : workers_) t.join();
    ::close(listenFd_);
  }

  std::string url(std::string_view path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + std::string(path);
  }
  int connections() {
    std::lock_guard<std::mutex> guard(mu_);
    // Counts every accepted connection so far, including ones already closed.
    return connections_;
  }
  std::vector<SeenRequest> requests() {
    std::lock_guard<std::mutex> guard(mu_);
    // Returns a copy, so callers can inspect the requests without holding mu_.
    return seen_;
  }
  // Holds a responder until the server stops (at most a few seconds): a stalled server.
  void stall() {
    std::unique_lock<std::mutex> lock(mu_);
    // `wait_for` releases mu_ while waiting. The predicate covers spurious wake-ups and a notify
    // that came before the wait began.
    stopped_.wait_for(lock, 5s, [this] { return stopping_; });
  }

 private:
  void acceptLoop() {
    for (;;) {
      int fd = ::accept(listenFd_, nullptr, nullptr);
      // `accept` fails once the destructor shuts the listening socket down, which ends the thread.
      if (fd < 0) return;
      std::lock_guard<std::mutex> guard(mu_);
      // A connection accepted after stopping began is closed at once and gets no worker, so the
      // destructor never has to join a worker it did not know about.
      if (stopping_) {
        ::close(fd);
        return;
      }
      ++connections_;
      open_.push_back(fd);
      workers_.emplace_back([this, fd] { serve(fd); });
    }
  }

  void serve(int fd) {
    std::string buffer;
    SeenRequest request;
    After after = After::kKeepOpen;
    // Requests on one connection are read one after another while the responder keeps it open.
    while (after == After::kKeepOpen && read(fd, buffer, request)) {
      {
        std::lock_guard<std::mutex> guard(mu_);
        // The request is recorded before the responder runs, so `requests()` also lists a request
        // whose responder stalls or resets.
        seen_.push_back(request);
      }
      after = responder_(*this, fd, request);
    }
    if (after == After::kReset) {
      // Zero linger time makes `close` send RST. The client then sees a broken connection rather
      // than a clean end of stream.
      linger hard{1, 0};  // close with RST instead of FIN
      ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
    }
    std::lock_guard<std::mutex> guard(mu_);
    // fd is removed from open_ under the lock before it is closed. Otherwise the destructor could
    // shut down a descriptor number that has already been reused.
    open_.erase(std::find(open_.begin(), open_.end(), fd));
    ::close(fd);
  }

  static bool fill(int fd, std::string& buffer) {
    char chunk[65536];
    ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
    // Zero bytes means the peer closed; a negative value is an error. Either way the connection
    // ends.
    if (n <= 0) return false;
    buffer.append(chunk, static_cast<size_t>(n));
    return true;
  }

  static bool read(int fd, std::string& buffer, SeenRequest& request) {
    // buffer lives across calls, so bytes already received for a following request are kept rather
    // than lost.
    size_t end;
    while ((end = buffer.find("\r\n\r\n")) == std::string::npos) {
      if (!fill(fd, buffer)) return false;
    }
    request = SeenRequest{};
    std::istringstream head(buffer.substr(0, end));
    size_t length = 0;
    // `getline` splits on LF only, so the CR left at each line's end is removed next.
    for (std::string line; std::getline(head, line);) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      // Matching is on the exact prefix. `stoul` skips the leading space, so "Content-Length: 7"
      // yields 7 from " 7".
      if (line.rfind("Content-Length:", 0) == 0) length = std::stoul(line.substr(15));
      request.lines.push_back(line);
    }
    // The extra 4 bytes are the blank line's CRLFCRLF that ends the head.
    buffer.erase(0, end + 4);
    while (buffer.size() < length) {
      if (!fill(fd, buffer)) return false;
    }
    request.body = buffer.substr(0, length);
    buffer.erase(0, length);
    return true;
  }

  Responder responder_;
  int listenFd_ = -1;
  int port_ = 0;
  std::thread acceptor_;
  // mu_ guards stopping_, connections_, open_, workers_ and seen_. stopped_ is signalled once
  // stopping_ is set.
  std::mutex mu_;
  std::condition_variable stopped_;
  bool stopping_ = false;
  int connections_ = 0;
  std::vector<int> open_;
  std::vector<std::thread> workers_;
  std::vector<SeenRequest> seen_;
};

// A responder that writes a fixed answer and keeps the connection.
Responder answer(std::string raw) {
  // Every request on the connection receives the same bytes.
  return [raw = std::move(raw)](TestServer&, int fd, const SeenRequest&) {
    writeAll(fd, raw);
    return After::kKeepOpen;
  };
}

// Writes `raw` (possibly a head and part of a body) and then never finishes the answer.
Responder stallAfter(std::string raw) {
  // With an empty raw the client receives nothing at all and waits for the head.
  return [raw = std::move(raw)](TestServer& server, int fd, const SeenRequest&) {
    writeAll(fd, raw);
    // Blocks this worker until the server stops (at most 5 s). The kClose that follows then ends
    // the connection.
    server.stall();
    return After::kClose;
  };
}

HttpRequest get(std::string url, std::vector<HttpHeader> headers = {}) {
  return HttpRequest{"GET", std::move(url), std::move(headers), ""};
}

// Sends the request, collecting the body and counting the sink's calls.
struct Exchange {
  // Starts as an error, so a result that was never assigned reads as a failure.
  Result<HttpResponse> result = makeError("not sent");
  std::string body;
  int sinkCalls = 0;
  std::chrono::milliseconds elapsed{};
};

Exchange exchange(HttpClient& client, const HttpRequest& request,
                  const Context& context = Context::background()) {
  Exchange e;
  auto start = Clock::now();
  // The sink always returns true, so the whole body is collected.
  e.result = client.send(context, request, [&](const HttpResponseHead&, std::string_view chunk) {
    ++e.sinkCalls;
    e.body.append(chunk);
    return true;
  });
  // Covers the whole send, including any wait for cancellation or time-out.
  e.elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
  return e;
}

class CurlHttpClientTest : public ::testing::Test {
 protected:
  // Test traffic must reach 127.0.0.1 directly even where a proxy is configured.
  static void SetUpTestSuite() {
    ::setenv("no_proxy", "127.0.0.1", 1);
    ::setenv("NO_PROXY", "127.0.0.1", 1);
  }
  // Each test gets a fresh client with the default 30 s time-out.
  std::unique_ptr<HttpClient> client_ = makeCurlHttpClient();
};

}  // namespace

struct HeadCase {
  const char* name;
  std::string answer;
  int status;
  std::string reason;
  std::string headerName;
  // An empty headerValue expects the header to be absent.
  std::string headerValue;
};

TEST_F(CurlHttpClientTest, CapturesTheFinalHead) {
  // Content-Length: 0 ends each answer, so none of the cases has a body.
  const std::string empty = "Content-Length: 0\r\n\r\n";
  const HeadCase cases[] = {
      {"CustomReason", "HTTP/1.1 299 Custom\r\nX-A: 1\r\n" + empty, 299, "Custom", "x-a", "1"},
      {"FirstValueAnyCase", "HTTP/1.1 200 OK\r\nx-multi: one\r\nX-Multi: two\r\n" + empty, 200,
       "OK", "X-MULTI", "one"},
      {"AbsentHeader", "HTTP/1.1 200 OK\r\n" + empty, 200, "OK", "X-None", ""},
      {"MissingReasonIsStandard", "HTTP/1.1 404 \r\n" + empty, 404, "Not Found", "", ""},
      {"InterimAnswerDropped",
       "HTTP/1.1 100 Continue\r\nX-Interim: 1\r\n\r\nHTTP/1.1 201 Made\r\nX-Final: 2\r\n" + empty,
       201, "Made", "X-Interim", ""},
      {"RedirectNotFollowed", "HTTP/1.1 302 Found\r\nLocation: /elsewhere\r\n" + empty, 302,
       "Found", "Location", "/elsewhere"},
  };
  for (const HeadCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets its own server, so requests().size() counts only that case's request.
    TestServer server(answer(c.answer));
    Exchange e = exchange(*client_, get(server.url("/head")));
    ASSERT_TRUE(e.result.ok()) << e.result.error().text;
    const HttpResponseHead& head = e.result.value().head;
    EXPECT_EQ(head.status, c.status);
    EXPECT_EQ(head.reason, c.reason);
    EXPECT_EQ(head.statusText(), std::to_string(c.status) + " " + c.reason);
    EXPECT_EQ(head.header(c.headerName), c.headerValue);
    EXPECT_EQ(e.sinkCalls, 0);  // empty body: the head comes back alone
    EXPECT_FALSE(e.result.value().bodyError.has_value());
    EXPECT_EQ(server.requests().size(), 1u);
  }
}

// The chunks are written 30 ms apart, so they reach the client in separate reads. `calls >= 2`
// then shows the sink is called once per piece as it arrives, not once for the whole body.
TEST_F(CurlHttpClientTest, StreamsTheBodyInPieces) {
  TestServer server([](TestServer&, int fd, const SeenRequest&) {
    writeAll(fd, "HTTP/1.1 200 OK\r\nX-Kind: pieces\r\nTransfer-Encoding: chunked\r\n\r\n");
    for (const char* piece : {"5\r\nfirst\r\n", "6\r\nsecond\r\n", "5\r\nthird\r\n"}) {
      writeAll(fd, piece);
      std::this_thread::sleep_for(30ms);
    }
    writeAll(fd, "0\r\n\r\n");
    return After::kKeepOpen;
  });
  int calls = 0;
  std::string body;
  auto result = client_->send(Context::background(), get(server.url("/")),
                              [&](const HttpResponseHead& head, std::string_view chunk) {
                                // The head is already complete when the first body piece reaches
                                // the sink.
                                EXPECT_EQ(head.status, 200);
                                EXPECT_EQ(head.header("X-Kind"), "pieces");
                                ++calls;
                                body.append(chunk);
                                return true;
                              });
  ASSERT_TRUE(result.ok()) << result.error().text;
  EXPECT_EQ(body, "firstsecondthird");
  EXPECT_GE(calls, 2);
}

TEST_F(CurlHttpClientTest, SinkReturningFalseStopsQuietly) {
  // The head declares 100 body bytes but only "hello" follows, and then the server stalls for up
  // to 5 s.
  TestServer server(stallAfter("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nhello"));
  int calls = 0;
  auto start = Clock::now();
  auto result = client_->send(Context::background(), get(server.url("/")),
                              [&](const HttpResponseHead&, std::string_view) {
                                ++calls;
                                // Returning false on the first piece stops the transfer. `send`'s
                                // `cause` treats the resulting write error as no failure, so no
                                // bodyError is set.
                                return false;
                              });
  ASSERT_TRUE(result.ok()) << result.error().text;
  EXPECT_EQ(result.value().head.status, 200);
  EXPECT_FALSE(result.value().bodyError.has_value());
  EXPECT_EQ(calls, 1);
  EXPECT_LT(Clock::now() - start, 2s);  // did not wait for the rest of the body
}

TEST_F(CurlHttpClientTest, ThrowingSinkBecomesBodyError) {
  TestServer server(answer("HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello"));
  auto result = client_->send(Context::background(), get(server.url("/")),
                              [](const HttpResponseHead&, std::string_view) -> bool {
                                // The head arrived before the exception, so the result is a
                                // response and the exception's text ends up in bodyError.
                                throw std::runtime_error("boom");
                              });
  ASSERT_TRUE(result.ok()) << result.error().text;
  ASSERT_TRUE(result.value().bodyError.has_value());
  EXPECT_NE(result.value().bodyError->text.find("boom"), std::string::npos);
}

struct HeaderCase {
  const char* name;
  HttpRequest request;
  std::vector<std::string> expected;  // header lines besides Host, in any order
};

TEST_F(CurlHttpClientTest, SendsExactlyTheCallersHeaders) {
  const std::string ua = std::string("User-Agent: ") + kDefaultUserAgent;
  const std::string form = "application/x-www-form-urlencoded";
  // Lines must match exactly, so any header the client added on its own would fail a case.
  // "Content-Length: 7" is the length of "a=1&b=2". BarePost shows that a POST with an empty body
  // still announces a length of 0.
  const HeaderCase cases[] = {
      {"NoHeaders", get("/"), {ua}},
      {"ApiHeaders",
       get("/", {{"Authorization", "Bearer t"}, {"Accept", "application/json"}}),
       {ua, "Authorization: Bearer t", "Accept: application/json"}},
      {"OwnUserAgent", get("/", {{"User-Agent", "Mine (me@example.com)"}}),
       {"User-Agent: Mine (me@example.com)"}},
      {"EmptyValue", get("/", {{"X-Empty", ""}}), {ua, "X-Empty:"}},
      {"FormPost", {"POST", "/", {{"Content-Type", form}}, "a=1&b=2"},
       {ua, "Content-Type: " + form, "Content-Length: 7"}},
      {"BarePost", {"POST", "/", {}, ""}, {ua, "Content-Length: 0"}},
  };
  for (const HeaderCase& c : cases) {
    SCOPED_TRACE(c.name);
    TestServer server(answer("HTTP/1.1 204 No Content\r\n\r\n"));
    HttpRequest request = c.request;
    // The placeholder "/" URL is replaced here, because the server's port is known only now.
    request.url = server.url("/path?q=1");
    Exchange e = exchange(*client_, request);
    ASSERT_TRUE(e.result.ok()) << e.result.error().text;
    auto seen = server.requests();
    ASSERT_EQ(seen.size(), 1u);
    std::vector<std::string> lines = seen[0].lines;
    EXPECT_EQ(lines[0], request.method + " /path?q=1 HTTP/1.1");
    auto host = std::find(lines.begin(), lines.end(), "Host: " + server.url("").substr(7));
    ASSERT_NE(host, lines.end());
    lines.erase(host);
    lines.erase(lines.begin());
    std::vector<std::string> expected = c.expected;
    std::sort(lines.begin(), lines.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(lines, expected);
  }
}

TEST_F(CurlHttpClientTest, KeepsTheCallersHeaderOrder) {
  TestServer server(answer("HTTP/1.1 204 No Content\r\n\r\n"));
  Exchange e = exchange(*client_, get(server.url("/"), {{"X-B", "2"}, {"X-A", "1"}}));
  ASSERT_TRUE(e.result.ok()) << e.result.error().text;
  auto lines = server.requests().at(0).lines;
  auto b = std::find(lines.begin(), lines.end(), "X-B: 2");
  auto a = std::find(lines.begin(), lines.end(), "X-A: 1");
  ASSERT_NE(a, lines.end());
  // If "X-B: 2" is missing, b is lines.end() and this comparison fails as well.
  EXPECT_LT(b, a);
}

TEST_F(CurlHttpClientTest, PostBodyArrivesIntact) {
  TestServer server(answer("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok"));
  std::string body;
  // 7 is odd, so the byte is zero at every multiple of 256. This tests that the body is sent by
  // length and not cut short at a NUL.
  for (int i = 0; i < 300000; ++i) body.push_back(static_cast<char>(i * 7 % 256));  // has NULs
  Exchange e = exchange(*client_, {"POST", server.url("/upload"), {}, body});
  ASSERT_TRUE(e.result.ok()) << e.result.error().text;
  EXPECT_EQ(e.body, "ok");
  auto seen = server.requests();
  ASSERT_EQ(seen.size(), 1u);
  // `EXPECT_TRUE` on `==` avoids printing 300,000 bytes if the check fails.
  EXPECT_TRUE(seen[0].body == body);
}

TEST_F(CurlHttpClientTest, RefusesRequestsThatCannotBeSentAsGiven) {
  TestServer server(answer("HTTP/1.1 204 No Content\r\n\r\n"));
  // Each of these requests is refused before any connection is made, so the server records
  // nothing.
  const std::pair<const char*, HttpRequest> cases[] = {
      {"SpaceInMethod", {"GE T", server.url("/"), {}, ""}},
      {"LineBreakInValue", get(server.url("/"), {{"X-A", "secret\r\nX-Injected: 1"}})},
      {"ColonInName", get(server.url("/"), {{"X-A: secret", "v"}})},
      {"EmptyName", get(server.url("/"), {{"", "secret"}})},
      {"FileScheme", get("file:///etc/hostname")},
      {"NoUrl", get("")},
  };
  for (const auto& [name, request] : cases) {
    SCOPED_TRACE(name);
    Exchange e = exchange(*client_, request);
    ASSERT_FALSE(e.result.ok());
    // The error starts with the method and URL, like every `requestError`.
    EXPECT_EQ(e.result.error().text.rfind(request.method + " " + request.url + ": ", 0), 0u)
        << e.result.error().text;
    // Rejected header names and values must not be echoed back in the error text.
    EXPECT_EQ(e.result.error().text.find("secret"), std::string::npos);
  }
  EXPECT_TRUE(server.requests().empty());
}

// A request that curl refuses, or that fails before connecting, must not spoil the client: the
// next request, which may meet the same pooled handle, goes out and is answered.
TEST_F(CurlHttpClientTest, AFailedRequestNeverAffectsTheNext) {
  TestServer server(answer("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok"));
  // A relative path, an out-of-range port, an unclosed IPv6 bracket, two schemes other than http
  // and https, and a space in the path.
  const char* badAddresses[] = {"/999/projects.json?page=2", "http://127.0.0.1:99999/x", "http://[::1",
                                "ftp://127.0.0.1/x", "file:///etc/hostname", "http://127.0.0.1/a b"};
  for (const char* bad : badAddresses) {
    SCOPED_TRACE(bad);
    // Each bad request is immediately followed by a good one, twice. A handle or client left
    // unusable by the failure would show up on the next request.
    for (int i = 0; i < 2; ++i) {
      EXPECT_FALSE(exchange(*client_, get(bad)).result.ok());
      Exchange good = exchange(*client_, get(server.url("/after")));
      ASSERT_TRUE(good.result.ok()) << good.result.error().text;
      EXPECT_EQ(good.body, "ok");
    }
  }
}

TEST_F(CurlHttpClientTest, ReusesOneConnectionAcrossRequestsAndThreads) {
  TestServer server(answer("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok"));
  auto three = [&] {
    for (int i = 0; i < 3; ++i) {
      Exchange e = exchange(*client_, get(server.url("/again")));
      ASSERT_TRUE(e.result.ok()) << e.result.error().text;
      EXPECT_EQ(e.body, "ok");
    }
  };
  three();
  // The threads run one after another, never together. One idle handle with its kept-alive
  // connection therefore serves all nine requests.
  std::thread(three).join();
  std::thread(three).join();
  EXPECT_EQ(server.requests().size(), 9u);
  EXPECT_EQ(server.connections(), 1);
}

TEST_F(CurlHttpClientTest, ServesThreadsAtOnce) {
  TestServer server([](TestServer&, int fd, const SeenRequest& request) {
    // `substr(4, ...)` skips "GET " and stops at the next space. For example, "GET /t1/3 HTTP/1.1"
    // gives "/t1/3", which is echoed back as the body.
    std::string path = request.lines.at(0).substr(4, request.lines[0].find(' ', 4) - 4);
    writeAll(fd, "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(path.size()) + "\r\n\r\n" +
                     path);
    return After::kKeepOpen;
  });
  constexpr int kThreads = 4, kEach = 25;
  std::vector<std::thread> threads;
  threads.reserve(kThreads);
  std::atomic<int> good{0};
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < kEach; ++i) {
        std::string path = "/t" + std::to_string(t) + "/" + std::to_string(i);
        // Each body must match its own path, which shows that answers are not crossed between
        // threads sharing the client.
        Exchange e = exchange(*client_, get(server.url(path)));
        if (e.result.ok() && e.body == path) ++good;
      }
    });
  }
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(good, kThreads * kEach);
  // At most four handles are in use at once, each with its own connections.
  EXPECT_LE(server.connections(), kThreads);  // one kept-alive connection per concurrent sender
}

struct StallCase {
  const char* name;
  std::string sentBeforeStall;
  bool cancel;       // cancel the context after 200 ms; otherwise rely on a 300 ms time-out
  bool headArrives;  // the failure shows as bodyError, not as the result's error
  std::string cause;
};

TEST_F(CurlHttpClientTest, StalledServerIsLeftSoon) {
  // The head is complete, but only 4 of the 100 announced body bytes follow. The failure must
  // therefore arrive as bodyError.
  const std::string partial = "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nsome";
  const StallCase cases[] = {
      {"CancelBeforeHead", "", true, false, "request cancelled"},
      {"CancelDuringBody", partial, true, true, "request cancelled"},
      {"TimeOutBeforeHead", "", false, false, "timed out after 300 ms"},
      {"TimeOutDuringBody", partial, false, true, "timed out after 300 ms"},
  };
  for (const StallCase& c : cases) {
    SCOPED_TRACE(c.name);
    TestServer server(stallAfter(c.sentBeforeStall));
    // When cancelling, the 30 s time-out cannot fire, so only cancellation can end the request.
    // Without cancelling, 300 ms is not a whole number of seconds, so `timeoutText` gives "timed
    // out after 300 ms".
    auto client = makeCurlHttpClient(c.cancel ? 30000ms : 300ms);
    ManualContext context;
    // 200 ms leaves time for the client to connect and, in the body cases, to receive the head.
    // The client then notices the cancellation within its next 50 ms poll.
    std::thread canceller([&] {
      std::this_thread::sleep_for(200ms);
      if (c.cancel) context.cancel();
    });
    HttpRequest request = get(server.url("/slow"));
    Exchange e = exchange(*client, request, context);
    // The canceller is joined before its captures (context, c) go out of scope.
    canceller.join();
    EXPECT_LT(e.elapsed, 3s);  // not the 30 s time-out, nor the server's 5 s stall
    std::string expected = "GET " + request.url + ": " + c.cause;
    if (c.headArrives) {
      ASSERT_TRUE(e.result.ok()) << e.result.error().text;
      EXPECT_EQ(e.result.value().head.status, 200);
      ASSERT_TRUE(e.result.value().bodyError.has_value());
      EXPECT_EQ(e.result.value().bodyError->text, expected);
    } else {
      ASSERT_FALSE(e.result.ok());
      EXPECT_EQ(e.result.error().text, expected);
    }
  }
}

TEST_F(CurlHttpClientTest, CancelledContextSendsNothing) {
  TestServer server(answer("HTTP/1.1 204 No Content\r\n\r\n"));
  ManualContext context;
  // `send` checks the context before taking a handle, so no connection is ever opened.
  context.cancel();
  Exchange e = exchange(*client_, get(server.url("/")), context);
  ASSERT_FALSE(e.result.ok());
  EXPECT_NE(e.result.error().text.find("request cancelled"), std::string::npos);
  EXPECT_EQ(server.connections(), 0);
}

TEST_F(CurlHttpClientTest, ConnectionRefusedIsAnError) {
  // Binding to port 0 obtains a free port. Closing it right away leaves nothing listening there.
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), size), 0) << std::strerror(errno);
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
  ::close(fd);  // the port is now (almost certainly) closed
  std::string url = "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/x";
  Exchange e = exchange(*client_, get(url, {{"Authorization", "Bearer secret-token"}}));
  ASSERT_FALSE(e.result.ok());
  const std::string& text = e.result.error().text;
  EXPECT_EQ(text.rfind("GET " + url + ": ", 0), 0u) << text;
  // Something must follow the prefix, meaning curl's own description of the failure.
  EXPECT_GT(text.size(), ("GET " + url + ": ").size());
  // The Authorization value must not leak into the error text.
  EXPECT_EQ(text.find("secret-token"), std::string::npos);
}

TEST_F(CurlHttpClientTest, ResetAfterHeadIsBodyError) {
  TestServer server([](TestServer&, int fd, const SeenRequest&) {
    writeAll(fd, "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\npart");
    std::this_thread::sleep_for(50ms);  // let the head arrive before the reset
    return After::kReset;
  });
  // The head and "part" arrive before the RST. The request therefore succeeds, and the broken
  // connection shows only as bodyError.
  Exchange e = exchange(*client_, get(server.url("/")));
  ASSERT_TRUE(e.result.ok()) << e.result.error().text;
  EXPECT_EQ(e.result.value().head.status, 200);
  EXPECT_EQ(e.body, "part");
  ASSERT_TRUE(e.result.value().bodyError.has_value());
  EXPECT_EQ(e.result.value().bodyError->text.rfind("GET " + server.url("/") + ": ", 0), 0u);
}
