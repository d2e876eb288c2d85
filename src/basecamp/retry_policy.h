#pragma once
// When Basecamp asks for patience: 429 (over the rate limit) and 503 with a Retry-After, and
// 502, 503 and 504 otherwise, are worth sending again after a pause; nothing else is.

#include <chrono>
#include <cstdint>
#include <optional>

#include "platform/http_client.h"

// Retries of one request, after its first attempt.
inline constexpr int kMaxRetries = 3;
// No pause may end later than this after the request's first attempt began.
inline constexpr std::chrono::seconds kRetryHorizon{60};

// The pause before retry number `retry` (1 for the first) of a request answered with `head`;
// nothing when that answer is final. `nowUnixSeconds` dates a Retry-After given as an HTTP date.
std::optional<std::chrono::milliseconds> retryPause(const HttpResponseHead& head, int retry,
                                                    std::int64_t nowUnixSeconds);
