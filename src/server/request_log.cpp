#include "server/request_log.h"

#include <chrono>

#include "platform/duration.h"
#include "platform/log.h"

Handler logRequests(Handler next) {
  return [next = std::move(next)](Response& response, const Request& request) {
    auto started = std::chrono::steady_clock::now();
    next(response, request);
    auto elapsed = roundToMilliseconds(std::chrono::steady_clock::now() - started);
    logf("{} {} {}", request.method, request.path, formatDuration(elapsed));
  };
}
