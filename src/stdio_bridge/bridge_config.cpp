/*
 * Reads the bridge's URL and key through a lookup function, gathers every form of secret they
 * carry, and masks those secrets in any text the bridge shows. readBridgeConfig fills secrets,
 * deduplicated and sorted longest first, before it computes shownURL, because hideSecrets relies
 * on that list and its order.
 */
#include "stdio_bridge/bridge_config.h"

#include <boost/url/parse.hpp>

#include <algorithm>

#include "platform/ascii.h"
#include "platform/percent_encoding.h"
#include "platform/url_origin.h"

namespace {

constexpr std::string_view kHidden = "***";

// Empty strings and duplicates are skipped; an empty string would be found at every position of
// every text.
void addSecret(std::vector<std::string>& secrets, std::string secret) {
  if (!secret.empty() && std::find(secrets.begin(), secrets.end(), secret) == secrets.end()) {
    secrets.push_back(std::move(secret));
  }
}

// The key in the query (the server reads "key"; any letter case is hidden) and the password of
// the user information, as written and decoded.
void addURLSecrets(std::vector<std::string>& secrets, const std::string& url) {
  // A URL that does not parse adds no secrets.
  auto parsed = boost::urls::parse_uri_reference(url);
  if (!parsed) return;
  // Each "key" parameter is added raw, percent-decoded and form-decoded, since the same value can
  // appear in any of these forms; a form decode that fails adds nothing.
  for (auto param : parsed->encoded_params()) {
    if (!equalsIgnoringCase(std::string_view(param.key.data(), param.key.size()), "key")) continue;
    addSecret(secrets, std::string(param.value));
    addSecret(secrets, param.value.decode());
    addSecret(secrets, percentDecodeForm(param.value).value_or(""));  // "+" read as a blank
  }
  if (parsed->has_password()) {
    addSecret(secrets, std::string(parsed->encoded_password()));
    addSecret(secrets, parsed->password());
  }
}

}  // namespace

BridgeConfig readBridgeConfig(const std::function<std::optional<std::string>(const char*)>& lookup) {
  auto setting = [&](const char* name, std::string_view fallback) {
    std::optional<std::string> value = lookup(name);
    return value && !value->empty() ? *value : std::string(fallback);
  };
  BridgeConfig config{setting("QUILLMERE_MCP_URL", kDefaultMcpURL), setting("MCP_API_KEY", ""), {}, ""};
  addSecret(config.secrets, config.apiKey);
  addURLSecrets(config.secrets, config.url);
  // Longest first, so a secret that contains a shorter one is replaced whole. For example, with
  // "ab%20c" and "ab", replacing "ab" first would leave "***%20c" showing.
  std::sort(config.secrets.begin(), config.secrets.end(),
            [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
  config.shownURL = hideSecrets(config, config.url);
  return config;
}

std::string hideSecrets(const BridgeConfig& config, std::string_view text) {
  std::string out(text);
  for (const std::string& secret : config.secrets) {
    // The search resumes just past the inserted "***", so a secret is never matched inside a mask
    // already written, and the loop ends.
    for (std::size_t at = out.find(secret); at != std::string::npos; at = out.find(secret, at + kHidden.size())) {
      out.replace(at, secret.size(), kHidden);
    }
  }
  return out;
}

bool isLoopbackURL(const std::string& url) {
  // A URL with no parsable origin is not loopback.
  std::optional<UrlOrigin> origin = originOf(url);
  return origin && isLoopback(*origin);
}
