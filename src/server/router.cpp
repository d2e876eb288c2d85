#include "server/router.h"

#include <vector>

#include "platform/html_escape.h"
#include "platform/percent_encoding.h"

namespace {

// What may stand in a path as it is: unreserved characters, sub-delimiters, ":", "@" and "/".
bool plainInPath(unsigned char c) {
  return isUnreserved(c) || std::string_view("!$&'()*+,;=:@/").find(static_cast<char>(c)) != std::string_view::npos;
}

std::string escapePath(std::string_view path) { return percentEncode(path, plainInPath); }

void redirect(Response& response, const Request& request, const std::string& cleaned) {
  std::string location = escapePath(cleaned);
  if (!request.rawQuery.empty()) location += "?" + request.rawQuery;
  response.status = 301;
  response.setHeader("Location", location);
  if (request.method == "GET" || request.method == "HEAD") {
    response.setHeader("Content-Type", "text/html; charset=utf-8");
    // The query is kept as sent, quotes and angle brackets included: escaped for the page.
    response.body = "<a href=\"" + escapeHTML(location) + "\">Moved Permanently</a>.\n\n";
  }
}

// True when cleanPath would leave the rooted `path` as it is: no segment after a "/" is empty,
// "." or "..". Allocates nothing, as every request asks.
bool isClean(std::string_view path) {
  for (std::size_t slash = path.find('/'); slash != std::string_view::npos; slash = path.find('/', slash + 1)) {
    std::string_view rest = path.substr(slash + 1);
    std::size_t dots = rest.starts_with("..") ? 2 : rest.starts_with('.') ? 1 : 0;
    if (rest.starts_with('/') || (dots > 0 && (rest.size() == dots || rest[dots] == '/'))) return false;
  }
  return true;
}

}  // namespace

std::string cleanPath(std::string_view path) {
  std::vector<std::string_view> segments;
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = path.find('/', start);
    if (end == std::string_view::npos) end = path.size();
    std::string_view segment = path.substr(start, end - start);
    if (segment == "..") {
      if (!segments.empty()) segments.pop_back();
    } else if (!segment.empty() && segment != ".") {
      segments.push_back(segment);
    }
    start = end + 1;
  }
  std::string cleaned;
  for (auto segment : segments) {
    cleaned += '/';
    cleaned += segment;
  }
  if (cleaned.empty()) return "/";
  if (path.size() > 1 && path.back() == '/') cleaned += '/';
  return cleaned;
}

Router::Router()
    : redirect_{[](Response& response, const Request& request) { redirect(response, request, cleanPath(request.path)); }, {}},
      notFound_{[](Response& response, const Request&) { writeText(response, 404, "404 page not found"); }, {}} {}

void Router::handle(std::string path, Handler handler, RoutePolicy policy) {
  for (auto& [registered, route] : routes_) {
    if (registered == path) return void(route = Route{std::move(handler), std::move(policy)});
  }
  routes_.emplace_back(std::move(path), Route{std::move(handler), std::move(policy)});
}

const Route& Router::find(const Request& request) const {
  if (redirected(request)) return redirect_;
  for (const auto& [registered, route] : routes_) {
    if (registered == request.path) return route;
  }
  return notFound_;
}

// "*" (OPTIONS *) names no path: it is unknown here rather than redirected to "/*".
bool Router::redirected(const Request& request) {
  return request.method != "CONNECT" && request.path.starts_with('/') && !isClean(request.path);
}
