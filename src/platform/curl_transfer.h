#pragma once
// The per-request side of the libcurl client: checking and building the request's header lines,
// and the state that curl's header and body callbacks fill while one request runs.

#include <curl/curl.h>

#include <string>
#include <string_view>

#include "platform/http_client.h"

namespace curl_internal {

// An owned curl_slist.
class HeaderList {
 public:
  HeaderList() = default;
  ~HeaderList() {
    if (list_ != nullptr) curl_slist_free_all(list_);
  }
  HeaderList(const HeaderList&) = delete;
  HeaderList& operator=(const HeaderList&) = delete;

  [[nodiscard]] bool append(const std::string& line);
  curl_slist* get() const { return list_; }

 private:
  curl_slist* list_ = nullptr;
};

// Why the request cannot be sent as given ("" when it can): a method or header name that is not
// an HTTP token, a header value with a line break. The text never holds a header's value.
std::string requestProblem(const HttpRequest& request);

// The caller's headers, and blanks that stop curl from adding its own ("Accept: */*", "Expect:
// 100-continue", a form Content-Type). False when out of memory.
[[nodiscard]] bool buildHeaders(const HttpRequest& request, HeaderList& list);

// The state of one request while curl runs it. `sink` must outlive the transfer.
struct Transfer {
  explicit Transfer(const BodySink& bodySink) : sink(bodySink) {}

  const BodySink& sink;
  HttpResponseHead head;
  bool headComplete = false;  // the final answer's head has been read
  bool sinkStopped = false;   // the sink asked to stop reading
  bool cancelled = false;     // the context was cancelled before the transfer ended
  std::string sinkFailure;    // what the sink threw
  char errorBuffer[CURL_ERROR_SIZE] = {};

  // CURLOPT_HEADERFUNCTION and CURLOPT_WRITEFUNCTION, with the Transfer as their data.
  static size_t onHeader(char* data, size_t size, size_t count, void* transfer) noexcept;
  static size_t onBody(char* data, size_t size, size_t count, void* transfer) noexcept;

  void headerLine(std::string_view line);
  bool deliver(std::string_view chunk);
};

}  // namespace curl_internal
