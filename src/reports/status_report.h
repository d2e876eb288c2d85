#pragma once
// A project's live status in one text: open and overdue to-dos, its card tables, recent messages
// and the last week's activity, each section the full report of its own tool. The project and
// its to-dos are read once; both to-do sections are rendered from that one gathering.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "basecamp/api_client.h"
#include "platform/clock.h"
#include "platform/context.h"
#include "platform/result.h"
#include "reports/card_table_report.h"
#include "reports/message_reports.h"
#include "reports/todo_gathering.h"

// Everything a snapshot shows; each section read, or why it could not be.
struct SnapshotGathering {
  Project project;
  Result<TodoGathering> todos;
  Result<MessagesRead> messages;
  Result<TimelineRead> activity;
  std::vector<CardTableRead> cardTables;
};

// Fails when the project itself cannot be fetched, or when the call was cancelled.
Result<SnapshotGathering> gatherSnapshot(BasecampClient& basecamp, const Clock& clock, const Context& context,
                                         std::int64_t projectID);

// Fails when every section failed (with the first section's error); a section that fails alone is
// one line in its place that says so. `today` is the local date as YYYY-MM-DD.
Result<std::string> renderSnapshot(const SnapshotGathering& snapshot, std::string_view today);
