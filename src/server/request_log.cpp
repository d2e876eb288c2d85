#include "server/request_log.h"

#include <chrono>

#include "platform/duration.h"
#include "platform/log.h"

std::string escapeControls(std::string_view path) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(path.size());
  for (unsigned char c : path) {
    if (c < 0x20 || c == 0x7F) {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 0xF];
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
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
