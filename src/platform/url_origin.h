#pragma once
// The origin of an absolute http(s) address: scheme, host and port, each in one canonical form,
// so that two addresses can be compared by origin.

#include <optional>
#include <string>
#include <string_view>

struct UrlOrigin {
  std::string scheme;  // lower case
  std::string host;    // lower case, as written (no percent-decoding)
  int port = 0;        // the scheme's default port when the address names none

  bool operator==(const UrlOrigin&) const = default;
};

// Nothing when the address is not an absolute http or https address with a host and a valid port,
// and for a host name that begins with an IPv4 address (http://127.0.0.1.example), which the URL
// library cannot read.
std::optional<UrlOrigin> originOf(std::string_view url);

// True for this machine named as such (127.0.0.1, localhost or [::1]), on any port; another
// address of 127.0.0.0/8 or a name that merely begins with one of these is not.
bool isLoopback(const UrlOrigin& origin);
