/*
 * Builds the bytes of HTTP/1.1 answer heads and of whole refusal messages, and checks two things
 * about a parsed request: its Host header count and whether it waits for 100 Continue.
 * writeResponseHead writes the status line, the handler's headers without framing fields, a Date,
 * "Connection: close" when not kept alive, and a Content-Length taken from the body. refusal does
 * the same for a plain-text body that closes the connection.
 */
#include "server/http_wire.h"

#include <boost/beast/core/string.hpp>
#include <boost/beast/http/status.hpp>

#include <charconv>
#include <ctime>

namespace beast = boost::beast;
namespace http = beast::http;

namespace {

// The Date header's text, formatted once a second per thread: a loop writes many answers a
// second.
const std::string& httpDate() {
  // Starting at -1 means the first call on each thread always formats the text.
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

void appendStatusLine(std::string& head, int status) {
  if (status == 200) {  // most answers
    head += "HTTP/1.1 200 OK\r\n";
    return;
  }
  head += "HTTP/1.1 ";
  head += std::to_string(status);
  head += ' ';
  head += http::obsolete_reason(static_cast<http::status>(status));
  head += "\r\n";
}

void appendField(std::string& head, std::string_view name, std::string_view value) {
  head += name;
  head += ": ";
  head += value;
  head += "\r\n";
}

void appendContentLength(std::string& head, std::size_t length) {
  // Twenty-four characters hold the twenty digits of the largest 64-bit size.
  char digits[24];
  char* end = std::to_chars(digits, digits + sizeof digits, length).ptr;
  appendField(head, "Content-Length", std::string_view(digits, end - digits));
}

bool sameName(std::string_view a, std::string_view b) { return beast::iequals(a, b); }

}  // namespace

bool hostValid(const RequestParser& parser) {
  int hosts = parser.hostCount();
  // An HTTP/1.1 request needs exactly one Host header, while a 1.0 request may omit it; two Host
  // headers fail at any version.
  return hosts == 1 || (hosts == 0 && parser.version() < 11);
}

bool awaitsContinue(const RequestParser& parser) {
  // A request whose body has already been parsed, or that has none, is not waiting for an
  // invitation.
  return parser.version() >= 11 && !parser.is_done() && beast::iequals(parser.expect(), "100-continue");
}

void writeResponseHead(std::string& head, const Response& response, bool keepAlive) {
  head.clear();
  appendStatusLine(head, response.status);
  for (const auto& [name, value] : response.headers) {
    // The server frames the body itself; the Date it sets replaces any other.
    bool framing = sameName(name, "Content-Length") || sameName(name, "Transfer-Encoding") || sameName(name, "Date");
    // On a closing answer the handler's own Connection header is dropped, so that only
    // "Connection: close" goes out.
    if (!framing && !(keepAlive == false && sameName(name, "Connection"))) appendField(head, name, value);
  }
  appendField(head, "Date", httpDate());
  if (!keepAlive) appendField(head, "Connection", "close");
  // This is the body's length even for HEAD, where the session sends no body.
  appendContentLength(head, response.body.size());
  head += "\r\n";
}

std::string refusal(int status, std::string_view text) {
  std::string message;
  message.reserve(160 + text.size());
  appendStatusLine(message, status);
  appendField(message, "Content-Type", "text/plain; charset=utf-8");
  appendField(message, "Connection", "close");
  appendContentLength(message, text.size());
  message += "\r\n";
  message += text;
  return message;
}
