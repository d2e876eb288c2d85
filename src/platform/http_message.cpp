/*
 * Helpers for the request and response that handlers see: case-insensitive header lookup, reading
 * the body or its error, replacing a header, and wrapping a handler so that it runs on a worker
 * thread.
 */
#include "platform/http_message.h"

#include <memory>

#include "platform/ascii.h"

std::string_view findHeader(const HeaderList& headers, std::string_view name) {
  for (const auto& [key, value] : headers) {
    if (equalsIgnoringCase(key, name)) return value;
  }
  return {};
}

Result<std::string> Request::readBody() const {
  if (bodyError) return *bodyError;
  return body;
}

void Response::setHeader(std::string_view name, std::string value) {
  for (auto it = headers.begin(); it != headers.end();) {
    // Every existing copy is removed, whatever its case, so "content-type" and "Content-Type" both
    // go before the one new value is appended.
    if (equalsIgnoringCase(it->first, name)) it = headers.erase(it);
    else ++it;
  }
  headers.emplace_back(std::string(name), std::move(value));
}

Handler onWorkerThread(Handler handler) {
  // The handler is moved into a shared_ptr so that each copy of the returned function and each job
  // share one instance. The request is captured by reference, which relies on it staying in place
  // until the job returns.
  return [shared = std::make_shared<const Handler>(std::move(handler))](Response& response, const Request& request) {
    // The outer call only leaves the job; the wrapped handler runs when the server invokes
    // blockingJob.
    response.blockingJob = [shared, &request](Response& answer) { (*shared)(answer, request); };
  };
}

void writeText(Response& response, int status, std::string_view message) {
  response.status = status;
  response.setHeader("Content-Type", "text/plain; charset=utf-8");
  response.setHeader("X-Content-Type-Options", "nosniff");
  response.body.assign(message);
  response.body += '\n';
}
