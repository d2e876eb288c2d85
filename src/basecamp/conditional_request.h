#pragma once
// One GET to the Basecamp API made conditional on the answer kept for its address. It carries the
// kept answer's validators (If-None-Match, If-Modified-Since); a 304 then serves the kept body
// again, fed to the reader as if it had just arrived; a 200 with an ETag or a Last-Modified is kept
// for the next time when its body was read whole. Used for one attempt, on one thread.

#include <cstddef>
#include <memory>
#include <string>

#include "basecamp/conditional_cache.h"
#include "platform/http_client.h"
#include "platform/result.h"

// A body longer than this is read but not kept: it would crowd the rest out of the memory.
inline constexpr std::size_t kKeptBodyLimit = 4 * 1024 * 1024;

class ConditionalRequest {
 public:
  // Looks up what was kept for `url` under `scope`. With no cache the request goes as it is and
  // nothing is kept. `cache` must outlive this request.
  ConditionalRequest(ConditionalCache* cache, std::string scope, std::string url);

  // Adds the kept answer's validators to `request`.
  void addValidators(HttpRequest& request) const;

  // `reader`, with the body of a keepable answer captured as it passes. The returned sink refers
  // to this request, which must outlive it.
  BodySink capturing(BodySink reader);

  // After the answer. A 304 to a conditional request becomes the kept answer: a 200 whose body
  // goes through `reader` now, with the 304's own Link and X-Total-Count when it has them, else
  // the kept ones. A 200 read whole is kept, unless the connection changed meanwhile (`scopeNow`
  // differs). A 304 to a request that named no validator stays a 304, which the caller refuses.
  Result<HttpResponse> settle(Result<HttpResponse> sent, const BodySink& reader, const std::string& scopeNow);

 private:
  void reserveAnnounced(const HttpResponseHead& head);
  HttpResponse replay(const HttpResponseHead& notModified, const BodySink& reader) const;
  void keepOrForget(const HttpResponse& response, const std::string& scopeNow);

  ConditionalCache* cache_;
  const std::string scope_;
  const std::string url_;
  std::shared_ptr<const KeptAnswer> kept_;
  std::string body_;         // the body captured so far
  bool keepable_ = false;    // a 200 with a validator, whose body is being captured
  bool whole_ = true;        // no chunk was refused by the reader or left out of body_
};
