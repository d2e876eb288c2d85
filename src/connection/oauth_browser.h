#pragma once
// What the OAuth routes ask of the browser that drives a sign-in: the server's key, the cookie that
// binds the sign-in to that browser, and the host name it came by.

#include <optional>
#include <string>
#include <string_view>

#include "connection/oauth_settings.h"
#include "platform/http_message.h"

// The cookie holding the browser's random value for the sign-ins it began.
inline constexpr std::string_view kFlowCookie = "quillmere_oauth";

// True when no key is set, or when the request carries it as `?key=` or `Authorization: Bearer`.
// Compared in constant time.
bool presentsKey(const OAuthSettings& settings, const Request& request);

// The Set-Cookie value that gives the browser `value` for the OAuth routes only, for as long as a
// sign-in lasts, out of reach of scripts and of other sites' requests (except top-level links).
std::string flowCookie(const OAuthSettings& settings, std::string_view value);

// The value of the flow cookie the request carries; "" when it carries none.
std::string flowCookieOf(const Request& request);

// Where the sign-in must begin for the cookie to come back with the callback: "/oauth/start" on the
// redirect URI's host, the query kept, when the browser came by another host name (say localhost
// against 127.0.0.1). Nothing when it came by the right one, or was sent on from there already.
std::optional<std::string> startOnRedirectHost(const OAuthSettings& settings, const Request& request);
