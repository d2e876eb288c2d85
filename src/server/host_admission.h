#pragma once
// Which Host a request must name to reach a guarded route (/health, /mcp). A web page whose domain
// name an attacker rebinds to 127.0.0.1 reaches the server under that name: its requests carry
// the name in Host and, when they are same-origin GETs, no Origin header at all, so only the Host
// tells them apart. Admitted are the loopback names localhost, 127.0.0.1 and [::1] and the host
// of PUBLIC_URL, with any port and in any letter case. A request without Host (HTTP/1.0 alone
// may omit it) is admitted as well: browsers always send one.

#include <string>
#include <string_view>

#include "platform/http_message.h"

class HostAdmission {
 public:
  // `publicURL` may name no host at all (empty, or not an http(s) address): then only the
  // loopback names are admitted.
  explicit HostAdmission(std::string_view publicURL);

  bool admits(const Request& request) const;
  // As a route admits: a request naming another host is answered 421 Misdirected Request with
  // {"error":"unknown host"}.
  bool admit(Response& response, const Request& request) const;

 private:
  std::string publicHost_;  // lower case; "" when PUBLIC_URL names none
};

// The host part of a Host header value ("Example.test:3100" gives "example.test", "[::1]:80"
// gives "[::1]"), lower case; "" when the value is not a host with an optional numeric port.
std::string hostOfHeader(std::string_view value);
