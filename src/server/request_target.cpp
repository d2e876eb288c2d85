#include "server/request_target.h"

namespace {

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Decodes each "%" followed by two hex digits; anything else, a lone "%" included, stays.
std::string decodePath(std::string_view raw) {
  std::string out;
  out.reserve(raw.size());
  for (std::size_t i = 0; i < raw.size(); ++i) {
    int high = raw[i] == '%' && i + 2 < raw.size() ? hexValue(raw[i + 1]) : -1;
    int low = high >= 0 ? hexValue(raw[i + 2]) : -1;
    if (low < 0) {
      out += raw[i];
      continue;
    }
    out += static_cast<char>(high * 16 + low);
    i += 2;
  }
  return out;
}

bool isSchemeChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '+' || c == '-' ||
         c == '.';
}

// The path and query part of an absolute-form target ("http://host:port/p?q"): what follows the
// authority. nullopt when the target does not start with a scheme and "://".
std::optional<std::string_view> afterAuthority(std::string_view target) {
  std::size_t separator = target.find("://");
  if (separator == std::string_view::npos || separator == 0) return std::nullopt;
  std::string_view scheme = target.substr(0, separator);
  bool letterFirst = (scheme[0] >= 'a' && scheme[0] <= 'z') || (scheme[0] >= 'A' && scheme[0] <= 'Z');
  for (char c : scheme) {
    if (!isSchemeChar(c)) return std::nullopt;
  }
  if (!letterFirst) return std::nullopt;
  std::string_view rest = target.substr(separator + 3);
  std::size_t pathStart = rest.find_first_of("/?");
  return pathStart == std::string_view::npos ? std::string_view() : rest.substr(pathStart);
}

}  // namespace

std::optional<RequestTarget> parseRequestTarget(std::string_view target) {
  if (target == "*") return RequestTarget{"*", ""};
  std::string_view pathAndQuery = target;
  if (!target.starts_with('/')) {
    auto rest = afterAuthority(target);
    if (!rest) return std::nullopt;
    pathAndQuery = *rest;
  }
  std::size_t question = pathAndQuery.find('?');
  RequestTarget parsed;
  parsed.path = decodePath(pathAndQuery.substr(0, question));
  if (question != std::string_view::npos) parsed.rawQuery = std::string(pathAndQuery.substr(question + 1));
  if (parsed.path.empty()) parsed.path.push_back('/');
  return parsed;
}
