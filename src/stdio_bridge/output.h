#pragma once
// The bridge's two outputs. Replies go to standard output, diagnostics to standard error; each
// is written as whole lines, one writer at a time, so lines from concurrent forwards never
// interleave. Thread-safe.

#include <atomic>
#include <string>
#include <string_view>

#include "platform/mutex.h"

class Output {
 public:
  // `replyFd` and `noteFd` must stay open while the Output is in use.
  Output(int replyFd, int noteFd) : replyFd_(replyFd), noteFd_(noteFd) {}

  // Writes `line` and a line feed. False once the reader has gone (every later reply is dropped).
  bool reply(std::string_view line) EXCLUDES(replyMu_);
  // Writes "quillmere-mcp-stdio: " and `text` on one line of standard error, every character
  // that is not printable (controls, invalid UTF-8, line breaks) escaped.
  void note(std::string_view text) EXCLUDES(noteMu_);
  bool broken() const { return broken_.load(); }

 private:
  int replyFd_;
  int noteFd_;
  // Each serialises the writes to its descriptor: held for the write of one whole line, which is
  // what keeps lines whole. A host that stops reading holds up the forwards that want to write.
  Mutex replyMu_;
  Mutex noteMu_;
  std::atomic<bool> broken_{false};
};

// Writes all of `bytes` to `fd`, going on after interruptions. False when the write failed.
bool writeAll(int fd, std::string_view bytes);
