#pragma once
// The plain request and response that handlers see. Only the HTTP server knows the wire format.

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/context.h"
#include "platform/result.h"

using HeaderList = std::vector<std::pair<std::string, std::string>>;

// First value of a header, matched without regard to case; "" when absent.
std::string_view findHeader(const HeaderList& headers, std::string_view name);

struct Request {
  std::string method;
  std::string path;      // percent-decoded
  std::string rawQuery;  // as sent, without the "?"
  HeaderList headers;
  // At most kMaxRequestBody bytes (a longer body is cut there); bodyError is set instead when
  // reading it failed, or when the server did not read it (its route reads no body).
  std::string body;
  std::optional<Error> bodyError;
  const Context* context = &Context::background();
  // When the server had read the header; the request log counts the time from here, so that
  // reading the body counts too. Unset for a handler called without a server.
  std::chrono::steady_clock::time_point started{};

  std::string_view header(std::string_view name) const { return findHeader(headers, name); }
  // The body, or the error of reading it.
  Result<std::string> readBody() const;
};

struct Response {
  int status = 200;
  HeaderList headers;
  std::string body;
  // Left by a handler whose answer waits on other servers: the server runs it on a worker
  // thread, where it fills this response, and sends the answer once it returns. The request it
  // answers stays in place until then.
  std::function<void(Response&)> blockingJob;

  // Sets a header, replacing any value it had.
  void setHeader(std::string_view name, std::string value);
  std::string_view header(std::string_view name) const { return findHeader(headers, name); }
};

// Handlers run on the server's event loop, so they must answer at once; one that waits on other
// servers leaves that work in Response::blockingJob.
using Handler = std::function<void(Response&, const Request&)>;

// `handler` as a whole on a worker thread, for handlers that wait on other servers throughout.
Handler onWorkerThread(Handler handler);

// The body limit for every request: longer bodies are cut here.
inline constexpr std::size_t kMaxRequestBody = 2 * 1024 * 1024;

// A plain-text reply, as the router and the OAuth routes send their errors.
void writeText(Response& response, int status, std::string_view message);
