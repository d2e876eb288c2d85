/*
 * Writes one line for each answered request, built in a string reused on each thread: the method,
 * the path with control bytes percent-escaped, and the elapsed time rounded to milliseconds.
 */
#include "server/request_log.h"

#include <algorithm>
#include <chrono>

#include "platform/duration.h"
#include "platform/log.h"
#include "platform/percent_encoding.h"

namespace {

bool printable(unsigned char c) { return c >= 0x20 && c != 0x7F; }

}  // namespace

std::string escapeControls(std::string_view path) { return percentEncode(path, printable); }

void logRequest(const Request& request) {
  // A request whose start was never set (a default time_point) is logged with zero elapsed time.
  auto started = request.started != std::chrono::steady_clock::time_point{} ? request.started
                                                                             : std::chrono::steady_clock::now();
  auto elapsed = roundToMilliseconds(std::chrono::steady_clock::now() - started);
  // Built by hand rather than formatted: every request writes one.
  thread_local std::string line;
  line.assign(request.method);
  line += ' ';
  // The escaped copy is only built when some byte of the path is a control character.
  bool plain = std::all_of(request.path.begin(), request.path.end(), [](char c) { return printable(c); });
  line += plain ? request.path : escapeControls(request.path);
  line += ' ';
  line += formatDuration(elapsed);
  logLine(line);
}
