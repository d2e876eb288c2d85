/*
 * Replies and diagnostics go out as whole lines: each line, with its line feed, is built before
 * its mutex is taken and written in one writeAll under it. The first failed reply write marks the
 * output broken, and every later reply is then dropped.
 */
#include "stdio_bridge/output.h"

#include <unistd.h>

#include <cerrno>

#include "platform/quote.h"

bool writeAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    // A zero-byte or failed write, other than one interrupted by a signal, is a failure. A short
    // write loops to send the rest.
    if (written <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

bool Output::reply(std::string_view line) {
  std::string whole;
  whole.reserve(line.size() + 1);
  whole.append(line);
  whole += '\n';
  MutexLock hold(replyMu_);
  if (broken_.load()) return false;
  if (!writeAll(replyFd_, whole)) broken_.store(true);
  return !broken_.load();
}

void Output::note(std::string_view text) {
  std::string line = "quillmere-mcp-stdio: " + escapeNonPrintable(text) + "\n";
  MutexLock hold(noteMu_);
  (void)writeAll(noteFd_, line);  // a host that stopped reading its log misses the line, nothing more
}
