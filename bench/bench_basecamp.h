#pragma once
// The Basecamp client the benchmarks read pages with: libcurl, no pacing, and a token that never
// expires, so that nothing but the reading is measured.

#include <memory>
#include <string>

#include "basecamp/api_client.h"
#include "connection/token_source.h"
#include "platform/clock.h"
#include "platform/curl_http_client.h"

class BenchTokens : public TokenSource {
 public:
  Result<std::string> validToken(const Context&) override { return std::string("bench-token"); }
  Result<std::optional<std::string>> renewRefusedToken(const Context&, const std::string&) override {
    return {std::nullopt};
  }
  std::int64_t accountID() const override { return 1; }
};

struct BenchBasecamp {
  explicit BenchBasecamp(std::string apiOrigin) : origin(std::move(apiOrigin)) { freshClient(); }

  // A new HTTP client and Basecamp client: no connection is reused from before.
  void freshClient() {
    client.reset();
    http = makeCurlHttpClient();
    client = std::make_unique<BasecampClient>(*http, nullptr, tokens, Clock::system(),
                                              BasecampSettings{origin, "Quillmere bench (bench@example.com)", origin});
  }

  std::string origin;
  BenchTokens tokens;
  std::unique_ptr<HttpClient> http;
  std::unique_ptr<BasecampClient> client;
};
