#pragma once
// What has been happening in a project: its newest message-board posts and its recent activity.

#include <cstdint>
#include <string>

#include "connection/app.h"
#include "platform/context.h"
#include "platform/result.h"

// The newest posts first, at most `limit` of them.
Result<std::string> toolMessages(App& app, const Context& context, std::int64_t projectID, std::int64_t limit);

// The events of the last `days` days in Basecamp's order, at most `limit` of them.
Result<std::string> toolActivity(App& app, const Context& context, std::int64_t projectID, std::int64_t days,
                                 std::int64_t limit);
