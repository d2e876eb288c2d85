#pragma once
// Handing out an access token for a Basecamp request, refreshing it at the token endpoint once it
// is within the refresh margin of its expiry (or past it), or once Basecamp has refused it.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "connection/app.h"
#include "platform/context.h"
#include "platform/result.h"

// A token is due for refresh from this many seconds before its expiry.
inline constexpr std::int64_t kRefreshMarginSeconds = 300;

// The access token to send now. The refresh, when one is due, is bound to `context`. A failed
// refresh leaves the token state and the token file as they were. Once the token endpoint has
// refused a refresh for good, every call fails with authorizationExpired() and asks nothing more
// of it, until an account is connected again.
Result<std::string> validToken(App& app, const Context& context);

// After Basecamp refused `refused` (401) before it was due: a refreshed token, one refresh
// serving every caller that saw the same token refused. Nothing when there is no refresh token to
// renew it with: Basecamp's refusal stands.
Result<std::optional<std::string>> renewRefusedToken(App& app, const Context& context, const std::string& refused);

// What a caller is told once the token endpoint has refused a refresh for good with `answer`.
std::string authorizationExpired(const Config& cfg, std::string_view answer);
