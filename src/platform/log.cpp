#include "platform/log.h"

#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <string>

#include "platform/mutex.h"

namespace {

// One line is one write(); the lock keeps a line that the kernel takes in pieces whole.
Mutex& writeLock() {
  static Mutex* lock = new Mutex;  // never destroyed: threads may log while the process exits
  return *lock;
}

// "2025/06/18 09:05:00 " in local time, formatted once a second per thread: the request log
// writes many lines a second.
std::string_view timePrefix() {
  thread_local std::time_t formatted = -1;
  thread_local char text[32];
  thread_local std::size_t length = 0;
  std::time_t now = std::time(nullptr);
  if (now != formatted) {
    std::tm local{};
    ::localtime_r(&now, &local);
    length = std::strftime(text, sizeof text, "%Y/%m/%d %H:%M:%S ", &local);
    formatted = now;
  }
  return {text, length};
}

void writeAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return;  // nowhere left to report it
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
}

void writeLines(std::string_view lines) {
  MutexLock hold(writeLock());
  writeAll(STDERR_FILENO, lines);
}

void appendLine(std::string& out, std::string_view message) {
  out += timePrefix();
  out += message;
  out += '\n';
}

constexpr std::size_t kHeldBytes = 16 * 1024;

thread_local bool holding = false;
thread_local std::string held;

}  // namespace

void logLine(std::string_view message) {
  if (holding) {
    appendLine(held, message);
    if (held.size() >= kHeldBytes) flushLogLines();
    return;
  }
  thread_local std::string line;
  line.clear();
  appendLine(line, message);
  writeLines(line);
}

void holdLogLines() { holding = true; }

void flushLogLines() {
  if (held.empty()) return;
  writeLines(held);
  held.clear();
}

void logFatal(std::string_view message) {
  holding = false;
  flushLogLines();
  logLine(message);
  // Other threads may still be serving: ending with exit() would run static destructors under
  // them. The line is out first; nothing else needs an orderly end.
  ::_exit(1);
}
