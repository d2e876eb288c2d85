#include "basecamp/api_client.h"

#include <fmt/format.h>

#include "connection/token_state.h"
#include "connection/valid_token.h"
#include "platform/http_client.h"
#include "platform/json_parse.h"
#include "platform/unicode.h"

namespace {

HttpRequest apiRequest(const App& app, const std::string& url, const std::string& accessToken) {
  return HttpRequest{"GET", url,
                     {{"Authorization", "Bearer " + accessToken},
                      {"User-Agent", app.cfg.UserAgent},
                      {"Accept", "application/json"}},
                     ""};
}

// How much text after a document is read (and dropped) before the transfer is cut short.
constexpr std::size_t kTrailingReadLimit = 64 * 1024;

bool success(const HttpResponseHead& head) { return head.status >= 200 && head.status <= 299; }

Error refusal(const HttpResponseHead& head, std::string_view body) {
  return makeError(fmt::format("Basecamp {}: {}", head.statusText(), body));
}

// One page: its elements decoded as they stream in when the answer is a success, the body kept
// as text (for the error) otherwise. Reading stops quietly at the page size limit.
struct PageReader {
  explicit PageReader(const json_detail::Slot& list) : parser(list) {}

  bool consume(const HttpResponseHead& head, std::string_view chunk) {
    chunk = chunk.substr(0, kPageSizeLimit - bytesRead);
    bytesRead += chunk.size();
    if (!success(head)) {
      errorBody.append(chunk);
    } else if (Status written = parser.write(chunk); !written) {
      parseError = written.error();
      return false;
    }
    return bytesRead < kPageSizeLimit;
  }
  Status finish() { return parseError ? Status(*parseError) : parser.finish(); }

  RecordArrayStreamParser parser;
  std::optional<Error> parseError;
  std::string errorBody;
  std::size_t bytesRead = 0;
};

}  // namespace

std::string accountURL(const App& app, std::string_view path) {
  return fmt::format("{}/{}{}", app.cfg.APIOrigin, accountID(app), path);
}

Status fetchDocument(App& app, const Context& context, const std::string& url,
                     const std::function<Status(const boost::json::value&)>& decode) {
  auto token = validToken(app, context);
  if (!token) return token.error();
  JsonStreamParser parser;
  std::optional<Error> parseError;
  std::string excerpt;
  std::size_t trailing = 0;
  auto sent = app.http->send(context, apiRequest(app, url, token.value()),
                             [&](const HttpResponseHead& head, std::string_view chunk) {
                               if (!success(head)) {
                                 excerpt.append(chunk.substr(0, kErrorExcerptLimit - excerpt.size()));
                                 return excerpt.size() < kErrorExcerptLimit;
                               }
                               if (Status written = parser.write(chunk); !written) {
                                 parseError = written.error();
                                 return false;
                               }
                               // Whatever follows the document is ignored. A little of it is still read,
                               // so that the connection can carry the next request.
                               if (parser.done()) trailing += chunk.size();
                               return trailing <= kTrailingReadLimit;
                             });
  if (!sent) return sent.error();
  const HttpResponse& response = sent.value();
  if (!success(response.head)) return refusal(response.head, excerpt);
  if (parseError) return *parseError;
  if (response.bodyError && !parser.done()) return *response.bodyError;
  auto document = parser.finish();
  if (!document) return document.error();
  return decode(document.value());
}

Status fetchPages(App& app, const Context& context, const std::string& url, std::int64_t pageLimit,
                  const json_detail::Slot& list) {
  std::string next = url;
  for (std::int64_t pages = 0; !next.empty() && pages < pageLimit; ++pages) {
    auto token = validToken(app, context);
    if (!token) return token.error();
    PageReader reader(list);
    auto sent = app.http->send(context, apiRequest(app, next, token.value()),
                               [&reader](const HttpResponseHead& head, std::string_view chunk) {
                                 return reader.consume(head, chunk);
                               });
    if (!sent) return sent.error();
    const HttpResponse& response = sent.value();
    if (response.bodyError) return *response.bodyError;
    if (!success(response.head)) return refusal(response.head, reader.errorBody);
    if (Status page = reader.finish(); !page) return page;
    next = parseNext(response.head.header("Link"));
  }
  return {};
}

std::string parseNext(std::string_view linkHeader) {
  while (true) {
    std::size_t comma = linkHeader.find(',');
    std::string_view piece = linkHeader.substr(0, comma);
    std::size_t open = piece.find('<');
    std::size_t close = piece.find('>');
    if (piece.find("rel=\"next\"") != std::string_view::npos && open != std::string_view::npos &&
        close != std::string_view::npos && close > open) {
      return std::string(trimSpace(piece.substr(open + 1, close - open - 1)));
    }
    if (comma == std::string_view::npos) return "";
    linkHeader.remove_prefix(comma + 1);
  }
}
