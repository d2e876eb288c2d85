/*
 * Reads each setting as text from an Environment into a Config, using a default wherever the
 * variable is empty. checkSettings then parses the settings that are more than text and sorts
 * everything into Settings, one piece per reader. Defaults chain: PUBLIC_URL's default is built
 * from the port, and the redirect URI's default from the public URL. A setting that does not parse
 * comes back as an error with its variable's name in front.
 */
#include "server/config.h"

#include <fmt/format.h>

#include <charconv>
#include <cstdlib>

#include "platform/duration.h"

namespace {

// A variable set to "" gets the fallback just like an unset one.
std::string orDefault(const Environment& env, const char* name, const std::string& fallback) {
  std::string value = env(name);
  return value.empty() ? fallback : value;
}

std::string trimTrailingSlashes(std::string url) {
  while (!url.empty() && url.back() == '/') url.pop_back();
  return url;
}

}  // namespace

// getenv returns null for an unset variable, which is read here as "".
Environment processEnvironment() {
  return [](const char* name) {
    const char* value = std::getenv(name);
    return std::string(value ? value : "");
  };
}

Config readConfig(const Environment& env) {
  Config cfg;
  cfg.Port = orDefault(env, "PORT", "3100");
  // The default names the port actually listened on, and with it the default redirect URI.
  cfg.PublicURL = trimTrailingSlashes(orDefault(env, "PUBLIC_URL", "http://127.0.0.1:" + cfg.Port));
  // These have no default and stay empty when unset.
  cfg.MCPKey = env("MCP_API_KEY");
  cfg.BasecampClientID = env("BASECAMP_CLIENT_ID");
  cfg.BasecampSecret = env("BASECAMP_CLIENT_SECRET");
  cfg.BasecampRedirect = orDefault(env, "BASECAMP_REDIRECT_URI", cfg.PublicURL + "/oauth/callback");
  cfg.UserAgent = orDefault(env, "BASECAMP_USER_AGENT", "Quillmere (quillmere-support@example.com)");
  cfg.TokenFile = orDefault(env, "TOKEN_FILE", "./data/basecamp-token.json");
  cfg.AccountID = env("BASECAMP_ACCOUNT_ID");
  cfg.APIOrigin = orDefault(env, "BASECAMP_API_ORIGIN", "https://3.basecampapi.com");
  cfg.AuthOrigin = orDefault(env, "BASECAMP_AUTH_ORIGIN", "https://launchpad.37signals.com");
  cfg.AppOrigin = orDefault(env, "BASECAMP_APP_ORIGIN", "https://3.basecamp.com");
  cfg.BasecampRateLimit = orDefault(env, "BASECAMP_RATE_LIMIT", "50/10s");
  cfg.ToolCallTimeout = orDefault(env, "TOOL_CALL_TIMEOUT", "55s");
  cfg.Toolsets = orDefault(env, "MCP_TOOLSETS", "reports");
  cfg.CacheMiB = orDefault(env, "BASECAMP_CACHE_MIB", "32");
  return cfg;
}

// A text parseDuration cannot read and a duration over kLongestToolCall both get the same message,
// which quotes the rejected text. "1500ms" reads as 1500 milliseconds.
Result<std::chrono::milliseconds> parseToolCallTimeout(std::string_view text) {
  auto timeout = parseDuration(text);
  if (!timeout || *timeout > kLongestToolCall) {
    return makeError("expected a duration up to " + formatDuration(kLongestToolCall) + " such as 55s or 1500ms; got \"" +
                     std::string(text) + "\"");
  }
  return *timeout;
}

Result<std::size_t> parseCacheMiB(std::string_view text) {
  std::size_t mebibytes = 0;
  // For an unsigned target, from_chars accepts no sign, so "-1" fails. The end must reach the end
  // of the text, so "32MiB" fails on its unit.
  auto [end, failure] = std::from_chars(text.data(), text.data() + text.size(), mebibytes);
  if (text.empty() || failure != std::errc() || end != text.data() + text.size() || mebibytes > kLargestCacheMiB) {
    return makeError(fmt::format("expected a whole number of MiB from 0 to {}, such as 32; got \"{}\"",
                                 kLargestCacheMiB, text));
  }
  // The value is checked against kLargestCacheMiB before it is multiplied; "3" gives 3,145,728
  // bytes.
  return mebibytes * 1024 * 1024;
}

// Parses in a fixed order and returns at the first failure, so only the first bad variable is
// named. One OAuthClient goes to both the token and OAuth settings, and the MCP key and public URL
// reach more than one reader.
Result<Settings> checkSettings(const Config& cfg) {
  auto rateLimit = parseRateLimit(cfg.BasecampRateLimit);
  if (!rateLimit) return makeError("BASECAMP_RATE_LIMIT: " + rateLimit.error().text);
  auto callTimeout = parseToolCallTimeout(cfg.ToolCallTimeout);
  if (!callTimeout) return makeError("TOOL_CALL_TIMEOUT: " + callTimeout.error().text);
  auto toolsets = parseToolsets(cfg.Toolsets);
  if (!toolsets) return makeError("MCP_TOOLSETS: " + toolsets.error().text);
  auto cacheBytes = parseCacheMiB(cfg.CacheMiB);
  if (!cacheBytes) return makeError("BASECAMP_CACHE_MIB: " + cacheBytes.error().text);
  OAuthClient client{cfg.AuthOrigin, cfg.BasecampClientID, cfg.BasecampSecret, cfg.UserAgent};
  return Settings{cfg.Port,
                  cfg.PublicURL,
                  McpAdmission{cfg.MCPKey, cfg.PublicURL},
                  callTimeout.value(),
                  rateLimit.value(),
                  toolsets.value(),
                  cacheBytes.value(),
                  BasecampSettings{cfg.APIOrigin, cfg.UserAgent, cfg.AppOrigin},
                  TokenKeeperSettings{cfg.TokenFile, client, cfg.PublicURL},
                  OAuthSettings{client, cfg.BasecampRedirect, cfg.PublicURL, cfg.MCPKey, cfg.AccountID}};
}
