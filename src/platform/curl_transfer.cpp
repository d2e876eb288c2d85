/*
 * Checks a request before it is handed to curl, turns its headers into a curl_slist, and
 * interprets what curl's callbacks deliver. requestProblem and buildHeaders run before the
 * transfer starts. onHeader and onBody are the static entry points curl calls with the Transfer as
 * their data. They forward to headerLine, which builds `head` from the final answer, and to
 * deliver, which passes body chunks to the sink and records why it stopped.
 */
#include "platform/curl_transfer.h"

#include <exception>

#include "platform/ascii.h"

namespace curl_internal {
namespace {

std::string_view trim(std::string_view s) {
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (!s.empty() && blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && blank(s.back())) s.remove_suffix(1);
  return s;
}

bool hasHeader(const HttpRequest& request, std::string_view name) {
  for (const HttpHeader& h : request.headers) {
    if (equalsIgnoringCase(h.name, name)) return true;
  }
  return false;
}

bool isToken(std::string_view s) {
  constexpr std::string_view kSymbols = "!#$%&'*+-.^_`|~";
  if (s.empty()) return false;
  for (char c : s) {
    if (!isAsciiAlnum(c) && kSymbols.find(c) == std::string_view::npos) return false;
  }
  return true;
}

// Up to three digits after the first blank become the status. "HTTP/1.1 404 Not Found" gives 404
// with reason "Not Found", and "HTTP/2 200" gives 200 with the standard phrase. Resetting `head`
// drops the headers of an earlier interim 1xx answer.
void parseStatusLine(std::string_view line, HttpResponseHead& head) {
  head = HttpResponseHead{};
  size_t blank = line.find(' ');
  std::string_view rest = blank == std::string_view::npos ? "" : line.substr(blank + 1);
  size_t digits = 0;
  for (; digits < rest.size() && digits < 3 && rest[digits] >= '0' && rest[digits] <= '9';
       ++digits) {
    head.status = head.status * 10 + (rest[digits] - '0');
  }
  head.reason = std::string(trim(rest.substr(digits)));
  if (head.reason.empty()) head.reason = std::string(standardReasonPhrase(head.status));
}

}  // namespace

bool HeaderList::append(const std::string& line) {
  curl_slist* grown = curl_slist_append(list_, line.c_str());
  // On failure the old list is kept in list_, so the destructor still frees it.
  if (grown == nullptr) return false;
  list_ = grown;
  return true;
}

std::string requestProblem(const HttpRequest& request) {
  if (!isToken(request.method)) return "invalid method";
  for (const HttpHeader& h : request.headers) {
    if (!isToken(h.name)) return "invalid request header name";
    if (h.value.find_first_of(std::string_view("\r\n\0", 3)) != std::string::npos) {
      return "line break in request header " + h.name;
    }
  }
  return "";
}

bool buildHeaders(const HttpRequest& request, HeaderList& list) {
  // curl drops a header given as "Name:", so an empty value is written "Name;".
  for (const HttpHeader& h : request.headers) {
    // A header named "X-Empty" with value "" is appended as "X-Empty;", and one with value "1" as
    // "X-Empty: 1".
    if (!list.append(h.value.empty() ? h.name + ";" : h.name + ": " + h.value)) return false;
  }
  for (const char* name : {"Accept", "Expect", "Content-Type"}) {
    // "Name:" with nothing after it tells curl to leave that header out. It is added only when the
    // caller did not set the header themselves.
    if (!hasHeader(request, name) && !list.append(std::string(name) + ":")) return false;
  }
  return true;
}

// Called for every line of every head curl reads: interim 1xx answers, the final answer, and
// trailers after the body. Only the final answer's head is kept.
void Transfer::headerLine(std::string_view line) {
  if (headComplete) return;  // trailers
  if (line.substr(0, 5) == "HTTP/") return parseStatusLine(trim(line), head);
  bool folded = !line.empty() && (line[0] == ' ' || line[0] == '\t');
  line = trim(line);
  if (line.empty()) {
    // A blank line ends a head, but it counts only for a final answer. After "HTTP/1.1 100
    // Continue" the status is 100, so headComplete stays false and the next status line starts the
    // head again.
    headComplete = !folded && head.status >= 200;
  } else if (folded) {
    // A continuation line is joined to the previous header's value with one blank. When no header
    // came before it, the line is dropped.
    if (!head.headers.empty()) head.headers.back().value.append(" ").append(line);
  } else if (size_t colon = line.find(':'); colon != std::string_view::npos) {
    head.headers.push_back(
        {std::string(trim(line.substr(0, colon))), std::string(trim(line.substr(colon + 1)))});
  }
}

bool Transfer::deliver(std::string_view chunk) {
  if (!sink) return true;
  try {
    if (sink(head, chunk)) return true;
    // Both a quiet stop and a thrown failure return false, which makes curl end the transfer.
    // sinkStopped tells the caller that the stop was asked for and is no error.
    sinkStopped = true;
  } catch (const std::exception& e) {
    sinkFailure = std::string("body sink failed: ") + e.what();
  } catch (...) {
    sinkFailure = "body sink failed";
  }
  return false;
}

size_t Transfer::onHeader(char* data, size_t size, size_t count, void* transfer) noexcept {
  try {
    static_cast<Transfer*>(transfer)->headerLine(std::string_view(data, size * count));
    return size * count;
  } catch (...) {
    return 0;  // out of memory: abort the transfer
  }
}

// Returning less than given makes curl end the transfer with CURLE_WRITE_ERROR.
size_t Transfer::onBody(char* data, size_t size, size_t count, void* transfer) noexcept {
  try {
    auto* self = static_cast<Transfer*>(transfer);
    return self->deliver(std::string_view(data, size * count)) ? size * count : 0;
  } catch (...) {
    return 0;
  }
}

}  // namespace curl_internal
