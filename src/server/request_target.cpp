/*
 * Turns the raw request target into a decoded path and the raw query. An origin-form target is
 * used as it stands, an absolute-form target is cut after its authority, and "*" passes through
 * unchanged.
 */
#include "server/request_target.h"

#include "platform/ascii.h"
#include "platform/percent_encoding.h"

namespace {

bool isSchemeChar(char c) { return isAsciiAlnum(c) || c == '+' || c == '-' || c == '.'; }

// The path and query part of an absolute-form target ("http://host:port/p?q"): what follows the
// authority. nullopt when the target does not start with a scheme and "://".
std::optional<std::string_view> afterAuthority(std::string_view target) {
  std::size_t separator = target.find("://");
  // With no "://", or nothing before it as in "://h/p", the target is not absolute-form.
  if (separator == std::string_view::npos || separator == 0) return std::nullopt;
  std::string_view scheme = target.substr(0, separator);
  bool letterFirst = isAsciiAlpha(scheme[0]);
  for (char c : scheme) {
    if (!isSchemeChar(c)) return std::nullopt;
  }
  if (!letterFirst) return std::nullopt;
  std::string_view rest = target.substr(separator + 3);
  std::size_t pathStart = rest.find_first_of("/?");
  // With no "/" or "?" after the authority the path is empty, and parseRequestTarget later makes
  // it "/".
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
  parsed.path = percentDecodePath(pathAndQuery.substr(0, question));
  if (question != std::string_view::npos) parsed.rawQuery = std::string(pathAndQuery.substr(question + 1));
  if (parsed.path.empty()) parsed.path.push_back('/');
  return parsed;
}
