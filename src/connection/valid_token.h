#pragma once
// Handing out an access token for a Basecamp request, refreshing it at the token endpoint once it
// is within the refresh margin of its expiry (or past it).

#include <cstdint>
#include <string>

#include "connection/app.h"
#include "platform/context.h"
#include "platform/result.h"

// A token is due for refresh from this many seconds before its expiry.
inline constexpr std::int64_t kRefreshMarginSeconds = 300;

// The access token to send now. The refresh, when one is due, is bound to `context`. A failed
// refresh leaves the token state and the token file as they were.
Result<std::string> validToken(App& app, const Context& context);
