#include "platform/http_message.h"

#include <strings.h>

namespace {
bool sameName(std::string_view a, std::string_view b) {
  return a.size() == b.size() && ::strncasecmp(a.data(), b.data(), a.size()) == 0;
}
}  // namespace

std::string_view findHeader(const HeaderList& headers, std::string_view name) {
  for (const auto& [key, value] : headers) {
    if (sameName(key, name)) return value;
  }
  return {};
}

Result<std::string> Request::readBody() const {
  if (bodyError) return *bodyError;
  return body;
}

void Response::setHeader(std::string_view name, std::string value) {
  for (auto it = headers.begin(); it != headers.end();) {
    if (sameName(it->first, name)) it = headers.erase(it);
    else ++it;
  }
  headers.emplace_back(std::string(name), std::move(value));
}

void writeText(Response& response, int status, std::string_view message) {
  response.status = status;
  response.setHeader("Content-Type", "text/plain; charset=utf-8");
  response.setHeader("X-Content-Type-Options", "nosniff");
  response.body.assign(message);
  response.body += '\n';
}
