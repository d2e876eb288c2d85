#pragma once
// Splits the bytes the host writes into lines, one message each. A line longer than the longest
// message the server reads is not kept: it is read as it arrives, and only what the bridge needs
// to answer it (its id) stays.

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "stdio_bridge/host_message.h"

struct HostLine {
  std::string text;     // without its line feed; empty when the line was too long to keep
  HostMessage message;  // what it says
  std::size_t size = 0; // its length in bytes
  bool tooLong = false; // longer than the most that is kept
};

class LineReader {
 public:
  using Take = std::function<void(HostLine)>;

  explicit LineReader(std::size_t maxKept) : maxKept_(maxKept) {}
  ~LineReader();

  // Splits the next bytes; `take` receives each line completed. Blank lines are passed over.
  void feed(std::string_view bytes, const Take& take);
  // The input has ended: a last line without a line feed is taken too.
  void finish(const Take& take);

 private:
  void append(std::string_view piece);
  void endLine(const Take& take);

  const std::size_t maxKept_;
  std::string kept_;                            // the line so far, while it is short enough
  std::unique_ptr<HostMessageReader> longLine_;  // reads the line too long to keep
  std::size_t size_ = 0;                        // the line's length so far
};
