#include "platform/url_origin.h"

#include <boost/url/parse.hpp>

#include <charconv>

#include "platform/ascii.h"

namespace {

std::optional<int> portOf(const boost::urls::url_view& url, std::string_view scheme) {
  if (!url.has_port() || url.port().empty()) return scheme == "https" ? 443 : 80;
  std::string_view digits = url.port();
  int port = 0;
  auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), port);
  if (ec != std::errc() || end != digits.data() + digits.size() || port < 1 || port > 65535) return std::nullopt;
  return port;
}

}  // namespace

std::optional<UrlOrigin> originOf(std::string_view url) {
  auto parsed = boost::urls::parse_absolute_uri(url);
  if (!parsed) return std::nullopt;
  std::string scheme = toLowerAscii(parsed->scheme());
  if (scheme != "http" && scheme != "https") return std::nullopt;
  if (!parsed->has_authority() || parsed->encoded_host().empty()) return std::nullopt;
  // After an authority a path is empty or begins with "/". The URL library reads a host that begins
  // with an IPv4 address ("127.0.0.1.example") as that address followed by a path ".example";
  // such an address is refused rather than taken for the IPv4 one.
  std::string_view path = parsed->encoded_path();
  if (!path.empty() && path.front() != '/') return std::nullopt;
  std::optional<int> port = portOf(*parsed, scheme);
  if (!port) return std::nullopt;
  return UrlOrigin{scheme, toLowerAscii(parsed->encoded_host()), *port};
}

bool isLoopback(const UrlOrigin& origin) {
  return origin.host == "127.0.0.1" || origin.host == "localhost" || origin.host == "[::1]";
}
