#pragma once
// Reading Basecamp: one JSON document, or a JSON array spread over pages linked by their `Link`
// headers. Every request carries a fresh access token from the token source, the configured
// User-Agent and "Accept: application/json", waits for a request slot (at most a few in flight
// across the process) and for its turn at the pacer, is made conditional on the answer kept for
// its address, and is sent again while Basecamp answers that it is busy; every failure comes back
// as one error.

#include <boost/json/value.hpp>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "basecamp/addresses.h"
#include "connection/token_source.h"
#include "platform/clock.h"
#include "platform/context.h"
#include "platform/http_client.h"
#include "platform/json_decode.h"
#include "platform/json_record_stream.h"

class ConditionalCache;
class RequestPacer;
class RequestSlots;

// At most this much of an error answer's body goes into the error text of a document fetch.
inline constexpr std::size_t kErrorExcerptLimit = 8192;
// At most this much of each page's body is read; a longer page then fails to decode.
inline constexpr std::size_t kPageSizeLimit = 20 * 1024 * 1024;

// What a paged read learned besides its elements.
struct PagesRead {
  std::int64_t pages = 0;
  // The page limit ended the read while the last page still named a next one: the collection was
  // cut. A read that its caller ended early (`enough`) is not cut.
  bool cut = false;
  // The caller's `enough` ended the read while a next page was still named.
  bool stopped = false;
  // Basecamp's X-Total-Count of the first page: the size of the whole collection, when it was sent.
  std::optional<std::int64_t> total;
};

// Where the Basecamp API lives and how this server introduces itself to it.
struct BasecampSettings {
  std::string apiOrigin;  // every address fetched must be on it
  std::string userAgent;
  std::string appOrigin;  // the web app, whose addresses the reports print
};

// The one client of the Basecamp API, used from every worker thread at once. It borrows its
// collaborators, which must outlive it: the outbound HTTP client, the pacer (none: requests go at
// once), the token source, the clock, the request slots (none: no bound on requests in flight)
// and the conditional cache (none: every request is unconditional).
class BasecampClient {
 public:
  BasecampClient(HttpClient& http, RequestPacer* pacer, TokenSource& tokens, const Clock& clock,
                 BasecampSettings settings, RequestSlots* slots = nullptr, ConditionalCache* cache = nullptr);

  // Fetches one document and decodes it, while it streams in, into the record `target`
  // designates. Whatever follows the document's JSON value is ignored.
  Status fetchDocument(const Context& context, const std::string& url, const JsonTarget& target);

  // Fetches up to `pageLimit` pages and appends every element of every page, decoded as it streams
  // in, to the list that `list` designates. After each page, `enough` (when given) may end the read.
  Result<PagesRead> fetchPages(const Context& context, const std::string& url, std::int64_t pageLimit,
                               const JsonTarget& list, const std::function<bool(const PagesRead&)>& enough = {});

  const std::string& apiOrigin() const { return settings_.apiOrigin; }
  const std::string& appOrigin() const { return settings_.appOrigin; }
  // The connected account, which every account-relative address names.
  std::int64_t accountID() const { return tokens_.accountID(); }

 private:
  // Makes fresh reading state for one attempt and returns the sink that feeds it.
  using FreshReader = std::function<BodySink()>;
  Result<HttpResponse> send(const Context& context, const std::string& url, const FreshReader& fresh);
  Result<HttpResponse> sendOnce(const Context& context, const std::string& url, const std::string& accessToken,
                                const std::string& scope, const FreshReader& fresh);
  Status checkOrigin(const std::string& url) const;
  bool waitForTurn(const Context& context);
  HttpRequest request(const std::string& url, const std::string& accessToken) const;

  HttpClient& http_;
  RequestPacer* pacer_;
  TokenSource& tokens_;
  const Clock& clock_;
  const BasecampSettings settings_;
  RequestSlots* slots_;
  ConditionalCache* cache_;
};

// The address of the next page in a Link header value, or "".
std::string parseNext(std::string_view linkHeader);

// `url` with one more query parameter, e.g. "sort=created_at".
std::string withQuery(std::string_view url, std::string_view parameter);

template <class T>
Status getAbsolute(BasecampClient& basecamp, const Context& context, const std::string& url, T& target) {
  return basecamp.fetchDocument(context, url, JsonTarget(target));
}

// Decodes every element of every page into records. On error the target is left as it was; when
// no element arrived at all, too.
template <class T>
Status getAllAbsolute(BasecampClient& basecamp, const Context& context, const std::string& url, std::vector<T>& target,
                      std::int64_t pageLimit) {
  std::vector<T> collected;
  auto fetched = basecamp.fetchPages(context, url, pageLimit, JsonTarget(collected));
  if (!fetched) return fetched.error();
  if (!collected.empty()) target = std::move(collected);
  return {};
}

// Appends every element of up to `pageLimit` pages to `target` and says whether the limit cut the
// collection. `enough(target, pages so far)`, asked after each page, may end the read early. On
// error the elements this call appended are removed again.
template <class T>
Result<PagesRead> readPages(BasecampClient& basecamp, const Context& context, const std::string& url,
                            std::vector<T>& target, std::int64_t pageLimit,
                            const std::function<bool(const std::vector<T>&, const PagesRead&)>& enough = {}) {
  std::size_t before = target.size();
  std::function<bool(const PagesRead&)> enoughSoFar;
  if (enough) enoughSoFar = [&](const PagesRead& read) { return enough(target, read); };
  auto fetched = basecamp.fetchPages(context, url, pageLimit, JsonTarget(target), enoughSoFar);
  if (!fetched) target.resize(before);
  return fetched;
}

// Appends every element of every page to `target`. On error the elements this call appended are
// removed again, so the target holds exactly what it held before.
template <class T>
Status appendAllAbsolute(BasecampClient& basecamp, const Context& context, const std::string& url,
                         std::vector<T>& target, std::int64_t pageLimit) {
  auto fetched = readPages(basecamp, context, url, target, pageLimit);
  if (!fetched) return fetched.error();
  return {};
}
