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
  // reading it failed, or when the server did not read it (see RequestPolicy::readsBody).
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

  // Sets a header, replacing any value it had.
  void setHeader(std::string_view name, std::string value);
  std::string_view header(std::string_view name) const { return findHeader(headers, name); }
};

using Handler = std::function<void(Response&, const Request&)>;

// What the HTTP server asks about a request before its handler runs. Both are asked on the
// server's event loop, so they must answer at once; an unset one answers false.
struct RequestPolicy {
  // From the header alone: whether the handler reads the body. Only then is the body read (and
  // "100 Continue" sent) before the handler runs; otherwise it is dropped, up to a bound, so that
  // a caller refused from its header is never invited to upload nor has its upload kept.
  std::function<bool(const Request&)> readsBody;
  // With the body read: whether the handler may wait on other servers. It then runs on a worker
  // thread, and the event loop serves other connections meanwhile.
  std::function<bool(const Request&)> blocks;
};

// The body limit for every request: longer bodies are cut here.
inline constexpr std::size_t kMaxRequestBody = 2 * 1024 * 1024;

// A plain-text reply, as the router and the OAuth routes send their errors.
void writeText(Response& response, int status, std::string_view message);
