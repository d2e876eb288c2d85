/*
 * Admits a request by its Host header: hostOfHeader splits off and checks the port, admits
 * compares the lowered host with the loopback names and the public URL's host taken at
 * construction, and admit answers a refused request itself.
 */
#include "server/host_admission.h"

#include "platform/ascii.h"
#include "platform/url_origin.h"
#include "platform/json_reply.h"

namespace {

bool isLoopbackName(std::string_view host) { return host == "localhost" || host == "127.0.0.1" || host == "[::1]"; }

bool hostPresent(const Request& request) {
  for (const auto& [name, value] : request.headers) {
    if (equalsIgnoringCase(name, "host")) return true;
  }
  return false;
}

}  // namespace

std::string hostOfHeader(std::string_view value) {
  // A bracketed IPv6 host ends at ']'; otherwise the last ':' starts the port, and an empty port
  // ("example.test:") still passes.
  std::size_t hostEnd = value.starts_with('[') ? value.find(']') : value.rfind(':');
  if (value.starts_with('[')) {
    if (hostEnd == std::string_view::npos) return "";
    ++hostEnd;  // the bracket belongs to the host
  } else if (hostEnd == std::string_view::npos) {
    hostEnd = value.size();
  }
  std::string_view port = value.substr(hostEnd);
  if (!port.empty() && port.front() != ':') return "";
  for (char c : port.substr(port.empty() ? 0 : 1)) {
    if (!isAsciiDigit(c)) return "";
  }
  return toLowerAscii(value.substr(0, hostEnd));
}

HostAdmission::HostAdmission(std::string_view publicURL) {
  if (auto origin = originOf(publicURL)) publicHost_ = origin->host;
}

bool HostAdmission::admits(const Request& request) const {
  std::string host = hostOfHeader(request.header("Host"));
  // An empty result is either no Host at all, which is admitted, or a present but malformed or
  // empty one, which is refused.
  if (host.empty()) return !hostPresent(request);
  return isLoopbackName(host) || host == publicHost_;
}

bool HostAdmission::admit(Response& response, const Request& request) const {
  if (admits(request)) return true;
  writeJSONText(response, 421, std::string_view(R"({"error":"unknown host"})"));
  return false;
}
