#pragma once
// The bridge's settings, read once from its environment.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

inline constexpr char kDefaultMcpURL[] = "http://127.0.0.1:3100/mcp";

struct BridgeConfig {
  std::string url;     // the server's MCP endpoint, e.g. http://127.0.0.1:3100/mcp
  std::string apiKey;  // sent as "Authorization: Bearer <key>"; empty: no Authorization header
  // Texts that must never be shown: the key, and a key or password that the URL carries, each
  // as written and as decoded. Longest first.
  std::vector<std::string> secrets;
  std::string shownURL;  // `url` with its secrets hidden, for every text the bridge writes
};

// QUILLMERE_MCP_URL (default kDefaultMcpURL) and MCP_API_KEY (default none); an empty variable
// counts as unset. `lookup` returns a variable's value, or nothing when it is not set.
BridgeConfig readBridgeConfig(const std::function<std::optional<std::string>(const char*)>& lookup);

// `text` with every secret of `config` replaced by "***".
std::string hideSecrets(const BridgeConfig& config, std::string_view text);

// True for http(s) URLs whose host is 127.0.0.1, localhost or [::1].
bool isLoopbackURL(const std::string& url);
