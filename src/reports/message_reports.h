#pragma once
// What has been happening in a project: its newest message-board posts and its recent activity.

#include <cstdint>
#include <string>
#include <vector>

#include "basecamp/api_client.h"
#include "basecamp/records.h"
#include "platform/clock.h"
#include "platform/context.h"
#include "platform/result.h"
#include "reports/shortfalls.h"

// The newest posts of every enabled message board, in the order read, and what could not be read.
struct MessagesRead {
  std::vector<Message> messages;
  Shortfalls shortfalls;
};

// Reads at least the `limit` newest posts of every enabled message board that has them. A project
// without one reads nothing. Fails when no board could be read.
Result<MessagesRead> gatherMessages(BasecampClient& basecamp, const Context& context, const Project& project,
                                    std::int64_t limit);

// The `limit` newest posts of all boards, newest first, then the shortfalls; a project without an
// enabled message board is said in one line.
std::string renderMessages(const Project& project, const MessagesRead& read, std::int64_t limit);

// The entries of the project's timeline inside the window, newest first, and what was not read.
struct TimelineRead {
  std::vector<TimelineEntry> entries;
  Shortfalls shortfalls;
};

// Reads the timeline back to the local time `days` days ago by `clock`, or up to `limit` entries.
Result<TimelineRead> gatherActivity(BasecampClient& basecamp, const Clock& clock, const Context& context,
                                    const Project& project, std::int64_t days, std::int64_t limit);

// At most `limit` of those entries, then the shortfalls.
std::string renderActivity(const Project& project, const TimelineRead& read, std::int64_t days, std::int64_t limit);
