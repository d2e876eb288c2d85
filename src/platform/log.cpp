#include "platform/log.h"

#include <spdlog/sinks/stdout_sinks.h>
#include <spdlog/spdlog.h>

#include <cstdlib>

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
  std::exit(1);
}
