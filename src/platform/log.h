#pragma once
// The one process-wide logger: whole lines on standard error, each starting with the local date
// and time ("2025/06/18 09:05:00 "). Lines from concurrent threads never interleave.

#include <fmt/format.h>

#include <string_view>

void logLine(std::string_view message);

template <class... Args>
void logf(fmt::format_string<Args...> format, Args&&... args) {
  logLine(fmt::format(format, std::forward<Args>(args)...));
}

// An event loop's thread holds the lines it logs and writes them together once it has sent the
// answers of its turn: one write for many requests, and none before an answer goes out. Held
// lines are written by flushLogLines() at the latest, or as soon as they fill 16 KiB.
void holdLogLines();
void flushLogLines();

// Writes the message (after the lines this thread holds) and ends the process with exit status 1.
[[noreturn]] void logFatal(std::string_view message);
