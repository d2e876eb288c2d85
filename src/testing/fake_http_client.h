#pragma once
// An in-memory HttpClient for unit tests: answers from a script keyed by URL and records every
// request it sent. Cancellation works as with the libcurl client: a context cancelled before the
// request sends nothing and fails with "METHOD URL: request cancelled"; one cancelled while the
// body arrives ends the reading with that error as the answer's bodyError.

#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/http_client.h"

class FakeHttpClient : public HttpClient {
 public:
  struct Answer {
    int status = 200;
    std::string body;
    std::vector<HttpHeader> headers;
    std::string reason;
  };

  void answer(const std::string& url, Answer a) { answers_[url] = std::move(a); }
  void fail(const std::string& url, std::string error) { failures_[url] = std::move(error); }
  const std::vector<HttpRequest>& sent() const { return sent_; }

  Result<HttpResponse> send(const Context& context, const HttpRequest& request, const BodySink& sink) override {
    if (context.cancelled()) return cancelled(request);
    std::lock_guard lock(mu_);
    sent_.push_back(request);
    if (auto failure = failures_.find(request.url); failure != failures_.end()) {
      return makeError(request.method + " " + request.url + ": " + failure->second);
    }
    auto found = answers_.find(request.url);
    Answer a = found != answers_.end() ? found->second : Answer{404, "not found", {}, ""};
    HttpResponse response;
    response.head.status = a.status;
    response.head.reason = a.reason.empty() ? std::string(standardReasonPhrase(a.status)) : a.reason;
    response.head.headers = a.headers;
    // Deliver the body in small pieces, as a network would.
    for (std::size_t at = 0; at < a.body.size(); at += 7) {
      if (context.cancelled()) {
        response.bodyError = cancelled(request);
        break;
      }
      if (!sink(response.head, std::string_view(a.body).substr(at, 7))) break;
    }
    return response;
  }

 private:
  static Error cancelled(const HttpRequest& request) {
    return makeError(request.method + " " + request.url + ": request cancelled");
  }

  std::mutex mu_;
  std::map<std::string, Answer> answers_;
  std::map<std::string, std::string> failures_;
  std::vector<HttpRequest> sent_;
};
