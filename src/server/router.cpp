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

void Router::handle(std::string path, Handler handler) { routes_[std::move(path)] = std::move(handler); }

void Router::operator()(Response& response, const Request& request) const {
  // "*" (OPTIONS *) names no path: it is unknown here rather than redirected to "/*".
  if (request.method != "CONNECT" && request.path.starts_with('/')) {
    std::string cleaned = cleanPath(request.path);
    if (cleaned != request.path) return redirect(response, request, cleaned);
  }
  auto route = routes_.find(request.path);
  if (route == routes_.end()) return writeText(response, 404, "404 page not found");
  route->second(response, request);
}
