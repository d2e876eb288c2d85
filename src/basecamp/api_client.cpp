#include "basecamp/api_client.h"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <memory>

#include "basecamp/conditional_request.h"
#include "basecamp/request_slots.h"
#include "basecamp/retry_policy.h"
#include "platform/http_client.h"
#include "platform/json_record_stream.h"
#include "platform/request_pacer.h"
#include "platform/ascii.h"
#include "platform/unicode.h"
#include "platform/url_origin.h"

namespace {

// How much text after a document is read (and dropped) before the transfer is cut short.
constexpr std::size_t kTrailingReadLimit = 64 * 1024;
// Enough bytes beyond the excerpt limit to finish the character the limit falls into.
constexpr std::size_t kExcerptReadLimit = kErrorExcerptLimit + 3;

// Basecamp answers every request of an expired or suspended account with this 404.
bool accountInactive(const HttpResponseHead& head) {
  return head.status == 404 && equalsIgnoringCase(trimSpace(head.header("Reason")), "Account Inactive");
}

Error refusal(const HttpResponseHead& head, std::string_view body) {
  if (accountInactive(head)) {
    return makeError(fmt::format(
        "Basecamp {}: the Basecamp account is inactive (an expired trial or a suspension), and Basecamp "
        "refuses every request for it until it is reactivated",
        head.statusText()));
  }
  return makeError(fmt::format("Basecamp {}: {}", head.statusText(), utf8Prefix(body, kErrorExcerptLimit)));
}

// X-Total-Count as a whole number, when it is one.
std::optional<std::int64_t> totalCount(const HttpResponseHead& head) {
  std::string text(trimSpace(head.header("X-Total-Count")));
  std::int64_t total = 0;
  auto [end, failure] = std::from_chars(text.data(), text.data() + text.size(), total);
  if (text.empty() || failure != std::errc() || end != text.data() + text.size() || total < 0) return std::nullopt;
  return total;
}

Error requestError(const std::string& url, std::string_view cause) {
  return makeError(fmt::format("GET {}: {}", url, cause));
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

// One page: its elements decoded as they stream in when the answer is a success, an excerpt of
// the body kept (for the error) otherwise. Reading stops quietly at the page size limit.
struct PageReader {
  explicit PageReader(const JsonTarget& list) : parser(list) {}

  bool consume(const HttpResponseHead& head, std::string_view chunk) {
    chunk = chunk.substr(0, kPageSizeLimit - bytesRead);
    bytesRead += chunk.size();
    if (!isSuccess(head)) {
      errorBody.append(chunk.substr(0, kExcerptReadLimit - std::min(errorBody.size(), kExcerptReadLimit)));
      return errorBody.size() < kExcerptReadLimit;
    }
    if (Status written = parser.write(chunk); !written) {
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

BasecampClient::BasecampClient(HttpClient& http, RequestPacer* pacer, TokenSource& tokens, const Clock& clock,
                               BasecampSettings settings, RequestSlots* slots, ConditionalCache* cache)
    : http_(http),
      pacer_(pacer),
      tokens_(tokens),
      clock_(clock),
      settings_(std::move(settings)),
      slots_(slots),
      cache_(cache) {}

HttpRequest BasecampClient::request(const std::string& url, const std::string& accessToken) const {
  return HttpRequest{"GET", url,
                     {{"Authorization", "Bearer " + accessToken},
                      {"User-Agent", settings_.userAgent},
                      {"Accept", "application/json"}},
                     ""};
}

// Every address Basecamp hands out lives on the API origin. The access token goes nowhere else:
// an address elsewhere, or one that is not an http(s) address at all, is never requested.
Status BasecampClient::checkOrigin(const std::string& url) const {
  std::optional<UrlOrigin> origin = originOf(url);
  if (origin && origin == originOf(settings_.apiOrigin)) return {};
  return requestError(url, "outside the Basecamp API " + settings_.apiOrigin);
}

// Waits until the rate limit lets the request go, which counts it as sent. False when the caller
// left first: nothing is counted then.
bool BasecampClient::waitForTurn(const Context& context) {
  if (pacer_ == nullptr) return !context.cancelled();
  return pacer_->acquire(context);
}

// One GET to the API, within the rate limit, with a fresh token, and sent again after a pause while
// Basecamp answers that it is busy (retry_policy.h). The last answer is what the caller sees.
// `fresh` makes the state that reads one attempt's answer.
Result<HttpResponse> BasecampClient::send(const Context& context, const std::string& url, const FreshReader& fresh) {
  if (Status inside = checkOrigin(url); !inside) return inside.error();
  auto started = std::chrono::steady_clock::now();
  bool renewed = false;  // a token refused before it was due is refreshed once, and the request sent once more
  for (int retry = 1;; ++retry) {
    const std::string scope = tokens_.connectionScope();  // before the token, which it must cover
    auto token = tokens_.validToken(context);
    if (!token) return token.error();
    auto sent = sendOnce(context, url, token.value(), scope, fresh);
    if (!sent) return sent;
    if (sent.value().head.status == 401 && !renewed) {
      renewed = true;
      auto renewal = tokens_.renewRefusedToken(context, token.value());
      if (!renewal) return renewal.error();
      if (renewal.value()) continue;
    }
    auto pause = retryPause(sent.value().head, retry, clock_.unixSeconds());
    if (!pause) return sent;
    auto resume = std::chrono::steady_clock::now() + *pause;
    if (resume > started + kRetryHorizon) return sent;
    if (!sleepUntil(context, resume)) return requestError(url, "request cancelled");
  }
}

// One attempt: it holds a request slot from before its turn at the pacer until its answer has
// been read, so no more than the slots' number of requests are ever under way; a pause between
// attempts holds none. A 304 counts at the pacer like any answer.
Result<HttpResponse> BasecampClient::sendOnce(const Context& context, const std::string& url,
                                              const std::string& accessToken, const std::string& scope,
                                              const FreshReader& fresh) {
  RequestSlots::Slot slot;
  if (slots_ != nullptr) slot = slots_->acquire(context);
  if ((slots_ != nullptr && !slot.held()) || !waitForTurn(context)) return requestError(url, "request cancelled");
  ConditionalRequest conditional(cache_, scope, url);
  HttpRequest outgoing = request(url, accessToken);
  conditional.addValidators(outgoing);
  BodySink reader = fresh();
  auto sent = http_.send(context, outgoing, conditional.capturing(reader));
  return conditional.settle(std::move(sent), reader, tokens_.connectionScope());
}

Status BasecampClient::fetchDocument(const Context& context, const std::string& url, const JsonTarget& target) {
  std::unique_ptr<DocumentReader> reader;
  auto sent = send(context, url, [&]() -> BodySink {
    reader = std::make_unique<DocumentReader>(target);
    return [&reader](const HttpResponseHead& head, std::string_view chunk) { return reader->consume(head, chunk); };
  });
  if (!sent) return sent.error();
  const HttpResponse& response = sent.value();
  if (!isSuccess(response.head)) return refusal(response.head, utf8Prefix(reader->excerpt, kErrorExcerptLimit));
  if (reader->parseError) return *reader->parseError;
  if (response.bodyError && !reader->decoder.done()) return *response.bodyError;
  return reader->decoder.finish();
}

Result<PagesRead> BasecampClient::fetchPages(const Context& context, const std::string& url, std::int64_t pageLimit,
                             const JsonTarget& list, const std::function<bool(const PagesRead&)>& enough) {
  PagesRead read;
  std::string next = url;
  while (!next.empty() && read.pages < pageLimit) {
    std::unique_ptr<PageReader> reader;
    auto sent = send(context, next, [&]() -> BodySink {
      reader = std::make_unique<PageReader>(list);
      return [&reader](const HttpResponseHead& head, std::string_view chunk) { return reader->consume(head, chunk); };
    });
    if (!sent) return sent.error();
    const HttpResponse& response = sent.value();
    if (!isSuccess(response.head)) return refusal(response.head, reader->errorBody);
    if (response.bodyError) return *response.bodyError;
    if (Status page = reader->finish(); !page) return page.error();
    if (read.pages++ == 0) read.total = totalCount(response.head);
    next = parseNext(response.head.header("Link"));
    if (enough && !next.empty() && enough(read)) {
      read.stopped = true;
      return read;
    }
  }
  read.cut = !next.empty();
  return read;
}

std::string withQuery(std::string_view url, std::string_view parameter) {
  std::string joined(url);
  joined += joined.find('?') == std::string::npos ? '?' : '&';
  joined += parameter;
  return joined;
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
