#pragma once
// Sending a request and reading its answer's body whole, up to a limit.

#include <cstddef>
#include <limits>
#include <optional>
#include <string>

#include "platform/http_client.h"

struct FetchedAnswer {
  HttpResponseHead head;
  std::string body;                 // at most `limit` bytes
  std::optional<Error> bodyError;   // reading the body failed after the head arrived
};

// Fails only when no answer arrived. Bytes beyond `limit` (`refusalLimit` for an answer outside
// 200-299) are not read, and that is no error.
Result<FetchedAnswer> fetch(HttpClient& client, const Context& context, const HttpRequest& request,
                            std::size_t limit = std::numeric_limits<std::size_t>::max(),
                            std::size_t refusalLimit = std::numeric_limits<std::size_t>::max());
