#include "basecamp/conditional_request.h"

#include <charconv>
#include <utility>

#include "platform/unicode.h"

namespace {

bool hasValidator(const HttpResponseHead& head) {
  return !head.header("ETag").empty() || !head.header("Last-Modified").empty();
}

// The 304's own value of a header, else what the kept answer said.
void restore(std::vector<HttpHeader>& headers, const HttpResponseHead& notModified, const char* name,
             const std::string& kept) {
  if (notModified.header(name).empty() && !kept.empty()) headers.push_back({name, kept});
}

}  // namespace

ConditionalRequest::ConditionalRequest(ConditionalCache* cache, std::string scope, std::string url)
    : cache_(cache), scope_(std::move(scope)), url_(std::move(url)) {
  if (cache_ != nullptr) kept_ = cache_->find(scope_, url_);
}

void ConditionalRequest::addValidators(HttpRequest& request) const {
  if (!kept_) return;
  if (!kept_->etag.empty()) request.headers.push_back({"If-None-Match", kept_->etag});
  if (!kept_->lastModified.empty()) request.headers.push_back({"If-Modified-Since", kept_->lastModified});
}

// Room for the body Content-Length announces, so that capturing it copies each byte once.
void ConditionalRequest::reserveAnnounced(const HttpResponseHead& head) {
  const std::string announced(trimSpace(head.header("Content-Length")));
  std::size_t length = 0;
  auto [end, failure] = std::from_chars(announced.data(), announced.data() + announced.size(), length);
  if (failure == std::errc() && end == announced.data() + announced.size() && length <= kKeptBodyLimit) {
    body_.reserve(length);
  }
}

BodySink ConditionalRequest::capturing(BodySink reader) {
  if (cache_ == nullptr) return reader;
  return [this, reader = std::move(reader)](const HttpResponseHead& head, std::string_view chunk) {
    if (body_.empty() && whole_) {
      keepable_ = head.status == 200 && hasValidator(head);
      if (keepable_) reserveAnnounced(head);
    }
    const bool more = reader(head, chunk);
    if (!keepable_ || !whole_) return more;
    if (!more || body_.size() + chunk.size() > kKeptBodyLimit) {
      whole_ = false;
      std::string().swap(body_);
    } else {
      body_.append(chunk);
    }
    return more;
  };
}

Result<HttpResponse> ConditionalRequest::settle(Result<HttpResponse> sent, const BodySink& reader,
                                                const std::string& scopeNow) {
  if (!sent || cache_ == nullptr) return sent;
  const HttpResponse& response = sent.value();
  if (response.head.status == 304 && kept_) return replay(response.head, reader);
  if (response.head.status == 200) keepOrForget(response, scopeNow);
  return sent;
}

HttpResponse ConditionalRequest::replay(const HttpResponseHead& notModified, const BodySink& reader) const {
  HttpResponse response;
  response.head.status = 200;
  response.head.reason = "OK";
  response.head.headers = notModified.headers;
  restore(response.head.headers, notModified, "Link", kept_->link);
  restore(response.head.headers, notModified, "X-Total-Count", kept_->totalCount);
  if (!kept_->body.empty()) (void)reader(response.head, kept_->body);  // the reader keeps its own verdict
  return response;
}

// A 200 replaces what was kept for its address; one that cannot be kept (no validator, too long,
// read in part) leaves nothing behind, since its old entry no longer matches.
void ConditionalRequest::keepOrForget(const HttpResponse& response, const std::string& scopeNow) {
  if (scopeNow != scope_) return;
  const bool readWhole = whole_ && !response.bodyError && (keepable_ || body_.empty());
  if (readWhole && hasValidator(response.head)) {
    const HttpResponseHead& head = response.head;
    body_.shrink_to_fit();  // kept for long: without the slack of its growth
    cache_->keep(scope_, url_,
                 KeptAnswer{head.header("ETag"), head.header("Last-Modified"), std::move(body_), head.header("Link"),
                            head.header("X-Total-Count")});
  } else if (kept_) {
    cache_->forget(scope_, url_);
  }
}
