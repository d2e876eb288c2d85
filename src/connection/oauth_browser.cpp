/*
 * Helpers the OAuth routes use to read and answer the browser. They check the server's key, write
 * and read the flow cookie, and send a start on to the redirect URI's host so the cookie comes
 * back with the callback.
 */
#include "connection/oauth_browser.h"

#include <fmt/format.h>

#include "connection/oauth_flows.h"
#include "platform/ascii.h"
#include "platform/query.h"
#include "platform/secure.h"
#include "platform/unicode.h"
#include "platform/url_origin.h"

namespace {

// Marks a start that was already sent on to the redirect URI's host, so that a proxy that
// rewrites the Host header cannot make the browser go round in circles.
constexpr std::string_view kSentOn = "moved";

// The host name of a Host header, without its port, in lower case ("[::1]" keeps its brackets).
std::string hostName(std::string_view host) {
  // For "[::1]:8080" the end is the index of ']' plus one, giving "[::1]". For "Example.com:8080"
  // it is the colon, giving "example.com". With no port, the whole name is kept.
  std::size_t end = host.starts_with('[') ? host.find(']') : host.find(':');
  if (end != std::string_view::npos && host.starts_with('[')) ++end;
  return toLowerAscii(host.substr(0, end));
}

}  // namespace

bool presentsKey(const OAuthSettings& settings, const Request& request) {
  if (settings.key.empty()) return true;
  std::string queryKey = firstQueryValue(request.rawQuery, "key");
  std::string_view headerKey = request.header("Authorization");
  if (headerKey.starts_with("Bearer ")) headerKey.remove_prefix(7);
  // Both comparisons always run before the results are combined; the || below does not skip the
  // second.
  bool byQuery = constantTimeEquals(queryKey, settings.key);
  bool byHeader = constantTimeEquals(trimSpace(headerKey), settings.key);
  return byQuery || byHeader;
}

std::string flowCookie(const OAuthSettings& settings, std::string_view value) {
  std::optional<UrlOrigin> callback = originOf(settings.redirectURI);
  // Secure is added only when the callback is https, so a plain-http local setup still gets its
  // cookie back.
  bool secure = callback && callback->scheme == "https";
  return fmt::format("{}={}; Path=/oauth; Max-Age={}; HttpOnly; SameSite=Lax{}", kFlowCookie, value,
                     kFlowLifetimeSeconds, secure ? "; Secure" : "");
}

std::string flowCookieOf(const Request& request) {
  std::string_view cookies = request.header("Cookie");
  while (!cookies.empty()) {
    std::size_t end = cookies.find(';');
    std::string_view pair = trimSpace(cookies.substr(0, end));
    std::size_t equals = pair.find('=');
    // The first pair with the flow cookie's name wins; pairs without = are passed over.
    if (equals != std::string_view::npos && pair.substr(0, equals) == kFlowCookie) {
      return std::string(pair.substr(equals + 1));
    }
    if (end == std::string_view::npos) break;
    cookies.remove_prefix(end + 1);
  }
  return "";
}

std::optional<std::string> startOnRedirectHost(const OAuthSettings& settings, const Request& request) {
  std::optional<UrlOrigin> callback = originOf(settings.redirectURI);
  std::string_view host = request.header("Host");
  if (!callback || host.empty() || hostName(host) == callback->host) return std::nullopt;
  // A start that was already sent on is never sent on again, even if the Host still differs.
  if (!firstQueryValue(request.rawQuery, kSentOn).empty()) return std::nullopt;
  std::string_view redirect = settings.redirectURI;
  redirect = redirect.substr(0, redirect.find_first_of("?#"));
  constexpr std::string_view kCallbackPath = "/oauth/callback";
  std::string start = redirect.ends_with(kCallbackPath)
                          ? std::string(redirect.substr(0, redirect.size() - kCallbackPath.size()))
                          : fmt::format("{}://{}:{}", callback->scheme, callback->host, callback->port);
  // The incoming query, key included, is kept and the marker appended: "key=K" becomes
  // "key=K&moved=1".
  std::string query = request.rawQuery.empty() ? "" : request.rawQuery + "&";
  return fmt::format("{}/oauth/start?{}{}=1", start, query, kSentOn);
}
