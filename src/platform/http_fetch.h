#pragma once
// Sending a request and reading its answer's body whole, up to a limit.

#include <cstddef>
#include <limits>
#include <string>

#include "platform/http_client.h"

struct FetchedAnswer {
  HttpResponseHead head;
  std::string body;                 // at most `limit` bytes
  std::optional<Error> bodyError;   // reading the body failed after the head arrived
  bool success() const { return head.status >= 200 && head.status <= 299; }
};

// Fails only when no answer arrived. Bytes beyond `limit` are not read, and that is no error.
Result<FetchedAnswer> fetch(HttpClient& client, const Context& context, const HttpRequest& request,
                            std::size_t limit = std::numeric_limits<std::size_t>::max());
