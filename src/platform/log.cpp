#include "platform/log.h"

#include <spdlog/sinks/stdout_sinks.h>
#include <spdlog/spdlog.h>

#include <unistd.h>

#include <cstdio>

namespace {

spdlog::logger& logger() {
  static auto instance = [] {
    auto sink = std::make_shared<spdlog::sinks::stderr_sink_mt>();
    auto made = std::make_shared<spdlog::logger>("quillmere", sink);
    made->set_pattern("%Y/%m/%d %H:%M:%S %v");
    made->flush_on(spdlog::level::trace);
    return made;
  }();
  return *instance;
}

}  // namespace

void logLine(std::string_view message) { logger().info("{}", message); }

void logFatal(std::string_view message) {
  logLine(message);
  // Other threads may still be serving: ending with exit() would run static destructors under
  // them. The line is out first; nothing else needs an orderly end.
  std::fflush(stderr);
  ::_exit(1);
}
