#pragma once
// The objects the request fuzzers serve with: a token keeper connected to an account, the
// Basecamp client, reports and tool table over it, with a Basecamp that answers every request at
// once with one canned answer.

#include <stdlib.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include "basecamp/api_client.h"
#include "connection/token_keeper.h"
#include "mcp/endpoint.h"
#include "mcp/tool_table.h"
#include "platform/clock.h"
#include "platform/http_client.h"
#include "reports/account_reports.h"
#include "reports/reports.h"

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

// Writes a token state to a fresh token file and returns its path. The keeper loads it as the
// server does at start-up; the file is removed then, so later saves (there are none, as the token
// never expires) would fail quietly.
inline std::string tokenFileOfAnAccount() {
  char path[] = "/tmp/quillmere-fuzz-app.XXXXXX";
  int fd = ::mkstemp(path);
  if (fd < 0) std::abort();
  std::string_view token = R"({"access_token":"access","refresh_token":"refresh","expires_at":0,)"
                           R"("account_id":5550001,"account_name":"Fuzz Co"})";
  bool written = ::write(fd, token.data(), token.size()) == static_cast<ssize_t>(token.size());
  ::close(fd);
  if (!written) std::abort();
  return path;
}

// Everything the routes use, built as main builds it.
struct FuzzServer {
  FuzzServer()
      : tokens(basecampHttp, Clock::system(),
               TokenKeeperSettings{tokenFile, OAuthClient{std::string(kOrigin), "", "", ""},
                                   "http://127.0.0.1:8080"}),
        basecamp(basecampHttp, nullptr, tokens, Clock::system(), BasecampSettings{std::string(kOrigin), "", std::string(kOrigin)}),
        reports(basecamp, Clock::system()),
        accountReports(basecamp, Clock::system()),
        tools(reports, accountReports, Toolsets{true, true}),
        mcpRoute{McpAdmission{"", "http://127.0.0.1:8080"}, tools, std::chrono::seconds(55)} {
    bool loaded = tokens.load().ok();
    ::unlink(tokenFile.c_str());
    if (!loaded) std::abort();
  }

  const std::string tokenFile = tokenFileOfAnAccount();
  CannedBasecamp basecampHttp;
  TokenKeeper tokens;
  BasecampClient basecamp;
  Reports reports;
  AccountReports accountReports;
  ToolTable tools;
  McpRoute mcpRoute;
};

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

// The one server of the process (never destroyed, as fuzzers end with exit), its Basecamp
// answering as `choice` picks (one of five answers).
inline fuzz_detail::FuzzServer& fuzzServer(std::uint8_t choice) {
  static auto* server = new fuzz_detail::FuzzServer;
  fuzz_detail::chooseAnswer(server->basecampHttp, choice);
  return *server;
}
