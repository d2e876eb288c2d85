#include "stdio_bridge/bridge_config.h"

#include <boost/url/parse.hpp>

BridgeConfig readBridgeConfig(const std::function<std::optional<std::string>(const char*)>& lookup) {
  auto setting = [&](const char* name, std::string fallback) {
    std::optional<std::string> value = lookup(name);
    return value && !value->empty() ? *value : fallback;
  };
  return BridgeConfig{setting("QUILLMERE_MCP_URL", kDefaultMcpURL), setting("MCP_API_KEY", "")};
}

bool isLoopbackURL(const std::string& url) {
  auto parsed = boost::urls::parse_absolute_uri(url);
  if (!parsed || (parsed->scheme() != "http" && parsed->scheme() != "https")) return false;
  std::string address(parsed->encoded_host_address());
  return address == "127.0.0.1" || address == "localhost" || address == "::1";
}
