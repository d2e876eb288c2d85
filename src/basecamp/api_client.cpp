#include "basecamp/api_client.h"

#include <fmt/format.h>

#include <memory>

#include "basecamp/retry_policy.h"
#include "connection/valid_token.h"
#include "platform/http_client.h"
#include "platform/json_record_stream.h"
#include "platform/request_pacer.h"
#include "platform/unicode.h"
#include "platform/url_origin.h"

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
// Enough bytes beyond the excerpt limit to finish the character the limit falls into.
constexpr std::size_t kExcerptReadLimit = kErrorExcerptLimit + 3;

Error refusal(const HttpResponseHead& head, std::string_view body) {
  return makeError(fmt::format("Basecamp {}: {}", head.statusText(), body));
}

Error requestError(const std::string& url, std::string_view cause) {
  return makeError(fmt::format("GET {}: {}", url, cause));
}

// Every address Basecamp hands out lives on the API origin. The access token goes nowhere else:
// an address elsewhere, or one that is not an http(s) address at all, is never requested.
Status checkOrigin(const App& app, const std::string& url) {
  std::optional<UrlOrigin> origin = originOf(url);
  if (origin && origin == originOf(app.cfg.APIOrigin)) return {};
  return requestError(url, "outside the Basecamp API " + app.cfg.APIOrigin);
}

// Waits until the rate limit lets the request go, which counts it as sent. False when the caller
// left first: nothing is counted then.
bool waitForTurn(App& app, const Context& context) {
  if (app.pacer == nullptr) return !context.cancelled();
  return app.pacer->acquire(context);
}

// Sends the request once, reading the answer's body with state made afresh for this attempt.
using Attempt = std::function<Result<HttpResponse>(const HttpRequest& request)>;

// One GET to the API, within the rate limit, with a fresh token, and sent again after a pause while
// Basecamp answers that it is busy (retry_policy.h). The last answer is what the caller sees.
Result<HttpResponse> sendToAPI(App& app, const Context& context, const std::string& url, const Attempt& attempt) {
  if (Status inside = checkOrigin(app, url); !inside) return inside.error();
  auto started = std::chrono::steady_clock::now();
  for (int retry = 1;; ++retry) {
    auto token = validToken(app, context);
    if (!token) return token.error();
    if (!waitForTurn(app, context)) return requestError(url, "request cancelled");
    auto sent = attempt(apiRequest(app, url, token.value()));
    if (!sent) return sent;
    auto pause = retryPause(sent.value().head, retry, app.clock->unixSeconds());
    if (!pause) return sent;
    auto resume = std::chrono::steady_clock::now() + *pause;
    if (resume > started + kRetryHorizon) return sent;
    if (!sleepUntil(context, resume)) return requestError(url, "request cancelled");
  }
}

// One document: decoded into the target while it streams in when the answer is a success, an
// excerpt of the body kept (for the error) otherwise.
struct DocumentReader {
  explicit DocumentReader(const JsonTarget& target) : decoder(target, JsonInput::kStream) {}

  bool consume(const HttpResponseHead& head, std::string_view chunk) {
    if (!isSuccess(head)) {
      excerpt.append(chunk.substr(0, kExcerptReadLimit - excerpt.size()));
      return excerpt.size() < kExcerptReadLimit;
    }
    if (Status written = decoder.write(chunk); !written) {
      parseError = written.error();
      return false;
    }
    // Whatever follows the document is ignored. A little of it is still read, so that the
    // connection can carry the next request.
    if (decoder.done()) trailing += chunk.size();
    return trailing <= kTrailingReadLimit;
  }

  RecordDecoder decoder;
  std::optional<Error> parseError;
  std::string excerpt;
  std::size_t trailing = 0;
};

// One page: its elements decoded as they stream in when the answer is a success, the body kept
// as text (for the error) otherwise. Reading stops quietly at the page size limit.
struct PageReader {
  explicit PageReader(const JsonTarget& list) : parser(list) {}

  bool consume(const HttpResponseHead& head, std::string_view chunk) {
    chunk = chunk.substr(0, kPageSizeLimit - bytesRead);
    bytesRead += chunk.size();
    if (!isSuccess(head)) {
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

Status fetchDocument(App& app, const Context& context, const std::string& url, const JsonTarget& target) {
  std::unique_ptr<DocumentReader> reader;
  auto sent = sendToAPI(app, context, url, [&](const HttpRequest& request) {
    reader = std::make_unique<DocumentReader>(target);
    return app.http->send(context, request, [&reader](const HttpResponseHead& head, std::string_view chunk) {
      return reader->consume(head, chunk);
    });
  });
  if (!sent) return sent.error();
  const HttpResponse& response = sent.value();
  if (!isSuccess(response.head)) return refusal(response.head, utf8Prefix(reader->excerpt, kErrorExcerptLimit));
  if (reader->parseError) return *reader->parseError;
  if (response.bodyError && !reader->decoder.done()) return *response.bodyError;
  return reader->decoder.finish();
}

Status fetchPages(App& app, const Context& context, const std::string& url, std::int64_t pageLimit,
                  const JsonTarget& list) {
  std::string next = url;
  for (std::int64_t pages = 0; !next.empty() && pages < pageLimit; ++pages) {
    std::unique_ptr<PageReader> reader;
    auto sent = sendToAPI(app, context, next, [&](const HttpRequest& request) {
      reader = std::make_unique<PageReader>(list);
      return app.http->send(context, request, [&reader](const HttpResponseHead& head, std::string_view chunk) {
        return reader->consume(head, chunk);
      });
    });
    if (!sent) return sent.error();
    const HttpResponse& response = sent.value();
    if (response.bodyError) return *response.bodyError;
    if (!isSuccess(response.head)) return refusal(response.head, reader->errorBody);
    if (Status page = reader->finish(); !page) return page;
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
