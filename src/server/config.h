#pragma once
// Reading the settings from the environment, then checking them and splitting them by who reads
// them. An empty variable counts as unset.

#include <chrono>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "basecamp/api_client.h"
#include "connection/oauth_settings.h"
#include "connection/token_keeper.h"
#include "mcp/endpoint.h"
#include "mcp/toolsets.h"
#include "platform/request_pacer.h"
#include "platform/result.h"

// The settings as read, once, from the environment.
struct Config {
  std::string Port;
  std::string PublicURL;
  std::string MCPKey;
  std::string BasecampClientID;
  std::string BasecampSecret;
  std::string BasecampRedirect;
  std::string UserAgent;
  std::string TokenFile;
  // The Basecamp account to connect, by ID, when a login has several; empty: the person chooses.
  std::string AccountID;
  // Where Basecamp lives; replaceable so that tests and the demo can use a local fake.
  std::string APIOrigin;
  std::string AuthOrigin;
  // The web app, whose addresses (`app_url`) the reports print and a client may hand back.
  std::string AppOrigin;
  // Requests per window allowed to the API, e.g. "50/10s"; "0" for no pacing.
  std::string BasecampRateLimit;
  // How long a tool call may run, e.g. "55s".
  std::string ToolCallTimeout;
  // Which toolsets the server offers, e.g. "reports,account".
  std::string Toolsets;
  // How many MiB of Basecamp's answers are kept for conditional requests; "0" for none.
  std::string CacheMiB;
};

// Returns the value of an environment variable, "" when unset.
using Environment = std::function<std::string(const char* name)>;

Environment processEnvironment();
Config readConfig(const Environment& env);

// The settings checked, each piece in the form its reader takes.
struct Settings {
  std::string port;
  std::string publicURL;
  McpAdmission mcp;
  // How long a tool call may run, counted from its request's arrival; then it is cut short with an
  // error, before the clients' own time-out (60 s for the common ones) gives up on it.
  std::chrono::milliseconds toolCallTimeout{};
  RateLimit rateLimit;
  Toolsets toolsets;
  // The memory for answers kept for conditional requests; 0: every request is unconditional.
  std::size_t cacheBytes = 0;
  BasecampSettings basecamp;
  TokenKeeperSettings tokens;
  OAuthSettings oauth;
};

// Fails, naming the variable, when a setting that is read into more than text does not read.
Result<Settings> checkSettings(const Config& cfg);

// TOOL_CALL_TIMEOUT: a duration such as "55s" or "1500ms", at most kLongestToolCall, so that the
// answer can still be written within the server's write time-out.
inline constexpr std::chrono::seconds kLongestToolCall{110};
Result<std::chrono::milliseconds> parseToolCallTimeout(std::string_view text);

// BASECAMP_CACHE_MIB: a whole number of MiB from 0 to kLargestCacheMiB, as bytes.
inline constexpr std::size_t kLargestCacheMiB = 65536;
Result<std::size_t> parseCacheMiB(std::string_view text);
