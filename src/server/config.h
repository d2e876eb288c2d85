#pragma once
// Reading the settings from the environment. An empty variable counts as unset.

#include <chrono>
#include <functional>
#include <string>
#include <string_view>

#include "connection/app.h"
#include "platform/result.h"

// Returns the value of an environment variable, "" when unset.
using Environment = std::function<std::string(const char* name)>;

Environment processEnvironment();
Config readConfig(const Environment& env);

// TOOL_CALL_TIMEOUT: a duration such as "55s" or "1500ms", at most kLongestToolCall, so that the
// answer can still be written within the server's write time-out.
inline constexpr std::chrono::seconds kLongestToolCall{110};
Result<std::chrono::milliseconds> parseToolCallTimeout(std::string_view text);
