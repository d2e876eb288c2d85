#pragma once
// What has been happening in a project: its newest message-board posts and its recent activity.

#include <cstdint>
#include <string>
#include <vector>

#include "basecamp/records.h"
#include "connection/app.h"
#include "platform/context.h"
#include "platform/result.h"

// The newest posts of every enabled message board, newest first, at most `limit` of them.
Result<std::string> toolMessages(App& app, const Context& context, std::int64_t projectID, std::int64_t limit);
Result<std::string> projectMessages(App& app, const Context& context, const Project& project, std::int64_t limit);

// The entries of the project's timeline of the last `days` days, newest first, at most `limit`.
Result<std::string> toolActivity(App& app, const Context& context, std::int64_t projectID, std::int64_t days,
                                 std::int64_t limit);
Result<std::string> projectActivity(App& app, const Context& context, const Project& project, std::int64_t days,
                                    std::int64_t limit);

// The texts of those reports from the records read, without the shortfalls.
std::string renderMessages(const Project& project, std::vector<Message> messages, std::int64_t limit);
std::string renderActivity(const Project& project, const std::vector<TimelineEntry>& entries, std::int64_t days,
                           std::int64_t limit);
