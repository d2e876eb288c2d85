#pragma once
// The HttpClient of the process, on libcurl.
//
// TLS is verified with the system's trust store; proxies come from the usual environment
// variables; redirects are not followed (a 3xx answer is returned as it is). The time-out covers
// the whole request: connecting, sending and reading the body. Consecutive requests to one
// origin travel over one kept-alive connection, whichever threads send them.

#include <chrono>
#include <memory>

#include "platform/http_client.h"

// The User-Agent of requests that carry none of their own.
inline constexpr char kDefaultUserAgent[] = "quillmere-http-client/1.0";

std::unique_ptr<HttpClient> makeCurlHttpClient(
    std::chrono::milliseconds timeout = std::chrono::seconds(30));
