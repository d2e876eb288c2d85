#include "server/request_log.h"

#include <chrono>

#include "platform/duration.h"
#include "platform/log.h"
#include "platform/percent_encoding.h"

std::string escapeControls(std::string_view path) {
  return percentEncode(path, [](unsigned char c) { return c >= 0x20 && c != 0x7F; });
}

Handler logRequests(Handler next) {
  return [next = std::move(next)](Response& response, const Request& request) {
    // The server read the body before the handler runs: its time counts from the header.
    auto started = request.started != std::chrono::steady_clock::time_point{} ? request.started
                                                                                 : std::chrono::steady_clock::now();
    next(response, request);
    auto elapsed = roundToMilliseconds(std::chrono::steady_clock::now() - started);
    logf("{} {} {}", request.method, escapeControls(request.path), formatDuration(elapsed));
  };
}
