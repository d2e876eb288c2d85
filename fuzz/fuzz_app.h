#pragma once
// The application object the request fuzzers serve with: connected to an account, with a
// Basecamp that answers every request at once with one canned answer.

#include <stdlib.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include "connection/app.h"
#include "connection/token_state.h"
#include "platform/http_client.h"

namespace fuzz_detail {

constexpr std::string_view kOrigin = "https://basecamp.example";

// Answers every request at once with the same status and body; never retried (no 429 or 5xx).
class CannedBasecamp : public HttpClient {
 public:
  void set(int status, std::string body) {
    status_ = status;
    body_ = std::move(body);
  }
  Result<HttpResponse> send(const Context&, const HttpRequest&, const BodySink& sink) override {
    HttpResponse response;
    response.head.status = status_;
    response.head.reason = std::string(standardReasonPhrase(status_));
    response.head.headers = {{"Content-Type", "application/json"}};
    if (!body_.empty()) sink(response.head, body_);
    return response;
  }

 private:
  int status_ = 404;
  std::string body_;
};

// Loads a token state through a token file, as the server does at start-up, then removes the file:
// later saves (there are none, as the token never expires) would fail quietly.
inline void connect(App& app) {
  char path[] = "/tmp/quillmere-fuzz-app.XXXXXX";
  int fd = ::mkstemp(path);
  if (fd < 0) std::abort();
  std::string_view token = R"({"access_token":"access","refresh_token":"refresh","expires_at":0,)"
                           R"("account_id":5550001,"account_name":"Fuzz Co"})";
  bool written = ::write(fd, token.data(), token.size()) == static_cast<ssize_t>(token.size());
  ::close(fd);
  app.cfg.TokenFile = path;
  bool loaded = written && loadToken(app).ok();
  ::unlink(path);
  app.cfg.TokenFile = "/nonexistent/quillmere-fuzz/token.json";
  if (!loaded) std::abort();
}

inline App& appWith(CannedBasecamp*& basecamp) {
  static auto* canned = new CannedBasecamp;
  static App* app = [] {
    auto* a = new App;
    a->cfg.APIOrigin = a->cfg.AuthOrigin = std::string(kOrigin);
    a->cfg.PublicURL = "http://127.0.0.1:8080";
    connect(*a);
    a->http = std::shared_ptr<HttpClient>(canned, [](HttpClient*) {});
    return a;
  }();
  basecamp = canned;
  return *app;
}

inline void chooseAnswer(CannedBasecamp& basecamp, std::uint8_t choice) {
  static const std::string kProject =
      R"([{"id":7,"name":"Apollo","status":"active","dock":[{"name":"todoset","id":9,"enabled":true,)"
      R"("url":"https://basecamp.example/5550001/buckets/7/todosets/9.json"}]}])";
  switch (choice % 5) {
    case 0: return basecamp.set(404, R"({"status":404,"error":"Not Found"})");
    case 1: return basecamp.set(200, "[]");
    case 2: return basecamp.set(200, "{}");
    case 3: return basecamp.set(200, kProject);
    default: return basecamp.set(401, "");
  }
}

}  // namespace fuzz_detail

// The one App of the process, its Basecamp answering as `choice` picks (one of five answers).
inline App& fuzzApp(std::uint8_t choice) {
  fuzz_detail::CannedBasecamp* basecamp = nullptr;
  App& app = fuzz_detail::appWith(basecamp);
  fuzz_detail::chooseAnswer(*basecamp, choice);
  return app;
}
