#pragma once
// The bridge's settings, read once from its environment.

#include <functional>
#include <optional>
#include <string>

#include "stdio_bridge/bridge.h"

inline constexpr char kDefaultMcpURL[] = "http://127.0.0.1:3100/mcp";

// QUILLMERE_MCP_URL (default kDefaultMcpURL) and MCP_API_KEY (default none); an empty variable
// counts as unset. `lookup` returns a variable's value, or nothing when it is not set.
BridgeConfig readBridgeConfig(const std::function<std::optional<std::string>(const char*)>& lookup);

// True for http(s) URLs whose host is 127.0.0.1, localhost or [::1].
bool isLoopbackURL(const std::string& url);
