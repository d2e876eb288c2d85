#include "server/config.h"

#include <cstdlib>

namespace {

std::string orDefault(const Environment& env, const char* name, std::string fallback) {
  std::string value = env(name);
  return value.empty() ? fallback : value;
}

std::string trimTrailingSlashes(std::string url) {
  while (!url.empty() && url.back() == '/') url.pop_back();
  return url;
}

}  // namespace

Environment processEnvironment() {
  return [](const char* name) {
    const char* value = std::getenv(name);
    return std::string(value ? value : "");
  };
}

Config readConfig(const Environment& env) {
  Config cfg;
  cfg.Port = orDefault(env, "PORT", "3100");
  cfg.PublicURL = trimTrailingSlashes(orDefault(env, "PUBLIC_URL", "http://127.0.0.1:3100"));
  cfg.MCPKey = env("MCP_API_KEY");
  cfg.BasecampClientID = env("BASECAMP_CLIENT_ID");
  cfg.BasecampSecret = env("BASECAMP_CLIENT_SECRET");
  cfg.BasecampRedirect = orDefault(env, "BASECAMP_REDIRECT_URI", cfg.PublicURL + "/oauth/callback");
  cfg.UserAgent = orDefault(env, "BASECAMP_USER_AGENT", "Quillmere (quillmere-support@example.com)");
  cfg.TokenFile = orDefault(env, "TOKEN_FILE", "./data/basecamp-token.json");
  cfg.AccountID = env("BASECAMP_ACCOUNT_ID");
  cfg.APIOrigin = orDefault(env, "BASECAMP_API_ORIGIN", "https://3.basecampapi.com");
  cfg.AuthOrigin = orDefault(env, "BASECAMP_AUTH_ORIGIN", "https://launchpad.37signals.com");
  cfg.RateLimit = orDefault(env, "BASECAMP_RATE_LIMIT", "50/10s");
  return cfg;
}
