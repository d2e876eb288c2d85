#pragma once
// The plain request and response that handlers see. Only the HTTP server knows the wire format.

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

// The body of a request on a connection, read only when a handler asks for it: a caller can be
// refused from the header alone, before it is invited to send the body or any of it is kept.
class BodySource {
 public:
  virtual ~BodySource() = default;
  // At most kMaxRequestBody bytes (a longer body is cut there), or the read's error. Reads the
  // body on the first call; later calls return the same.
  virtual const Result<std::string>& read() = 0;
};

struct Request {
  std::string method;
  std::string path;      // percent-decoded
  std::string rawQuery;  // as sent, without the "?"
  HeaderList headers;
  // The body when no source is set (a handler called without a connection, as in unit tests);
  // bodyError is set when reading it failed.
  std::string body;
  std::optional<Error> bodyError;
  BodySource* bodySource = nullptr;
  const Context* context = &Context::background();

  std::string_view header(std::string_view name) const { return findHeader(headers, name); }
  // The body through the source when there is one, else body or bodyError.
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

// The body limit for every request: longer bodies are cut here.
inline constexpr std::size_t kMaxRequestBody = 2 * 1024 * 1024;

// A plain-text reply, as the router and the OAuth routes send their errors.
void writeText(Response& response, int status, std::string_view message);
