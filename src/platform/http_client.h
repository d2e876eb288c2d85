#pragma once
// The outbound HTTP(S) client: GET and POST bound to a cancellation context, the answer's head,
// and its body streamed to the caller. The interface keeps the network out of unit tests; the
// process uses the libcurl implementation of curl_http_client.h.

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ascii.h"  // equalsIgnoringCase, for header names
#include "platform/context.h"
#include "platform/result.h"

struct HttpHeader {
  std::string name;
  std::string value;
};

struct HttpRequest {
  std::string method;               // "GET" or "POST"
  std::string url;
  std::vector<HttpHeader> headers;  // sent as given, in order
  std::string body;                 // sent for POST
};

struct HttpResponseHead {
  int status = 0;
  // The status line's reason phrase, e.g. "Not Found". HTTP/2 has none; then, and for a status
  // line without one, it is the standard phrase of the code ("" for codes without one).
  std::string reason;
  std::vector<HttpHeader> headers;  // of the final answer

  // First value of a header, matched without regard to case; "" when absent.
  std::string header(std::string_view name) const;
  // "404 Not Found": the code, a blank, the reason phrase (just the code when it has none).
  std::string statusText() const;
};

// Receives the answer's body as it arrives. Returning false stops the reading quietly:
// the transfer ends early and this is not an error.
using BodySink = std::function<bool(const HttpResponseHead& head, std::string_view chunk)>;

struct HttpResponse {
  HttpResponseHead head;
  // Set when the answer arrived but reading its body failed (reset, time-out, cancellation).
  std::optional<Error> bodyError;
};

// One client serves every outbound request of the process, from any thread at once.
class HttpClient {
 public:
  virtual ~HttpClient() = default;
  // Fails (Error) only when no answer arrived: connection refused, DNS, TLS, time-out or
  // cancellation before the status line and headers were read, or a URL that cannot be used.
  // The sink sees the complete head with every chunk; it is not called for an empty body.
  virtual Result<HttpResponse> send(const Context& context, const HttpRequest& request,
                                    const BodySink& sink) = 0;
};

// Success: a status from 200 to 299.
inline bool isSuccess(const HttpResponseHead& head) { return head.status >= 200 && head.status <= 299; }

// The standard reason phrase of a status code ("Not Found" for 404); "" for unknown codes.
std::string_view standardReasonPhrase(int status);
