#include "server/http_wire.h"

#include <boost/beast/core/string.hpp>

#include <ctime>

namespace beast = boost::beast;
namespace http = beast::http;

namespace {

// The Date header's text, formatted once a second per thread: the loop writes many answers a
// second.
const std::string& httpDate() {
  thread_local std::time_t formatted = -1;
  thread_local std::string text;
  std::time_t now = std::time(nullptr);
  if (now != formatted) {
    std::tm utc{};
    ::gmtime_r(&now, &utc);
    char buffer[40];
    std::strftime(buffer, sizeof buffer, "%a, %d %b %Y %H:%M:%S GMT", &utc);
    text = buffer;
    formatted = now;
  }
  return text;
}

}  // namespace

Request makeRequest(const RequestParser& parser, RequestTarget target) {
  const auto& header = parser.get();
  Request request;
  request.method = std::string(header.method_string());
  request.path = std::move(target.path);
  request.rawQuery = std::move(target.rawQuery);
  for (const auto& field : header) request.headers.emplace_back(field.name_string(), field.value());
  return request;
}

bool hostValid(const RequestParser& parser) {
  const auto& header = parser.get();
  auto hosts = header.count(http::field::host);
  return hosts == 1 || (hosts == 0 && header.version() < 11);
}

bool awaitsContinue(const RequestParser& parser) {
  const auto& header = parser.get();
  return header.version() >= 11 && !parser.is_done() &&
         beast::iequals(header[http::field::expect], "100-continue");
}

WireResponse makeWireResponse(Response& response, bool keepAlive) {
  WireResponse wire{static_cast<http::status>(response.status), 11};
  for (auto& [name, value] : response.headers) wire.insert(name, value);
  wire.set(http::field::date, httpDate());
  if (!keepAlive) wire.set(http::field::connection, "close");
  wire.body() = std::move(response.body);
  wire.prepare_payload();
  return wire;
}

WireResponse refusal(http::status status, std::string_view text) {
  WireResponse wire{status, 11};
  wire.set(http::field::content_type, "text/plain; charset=utf-8");
  wire.set(http::field::connection, "close");
  wire.body() = std::string(text);
  wire.prepare_payload();
  return wire;
}
