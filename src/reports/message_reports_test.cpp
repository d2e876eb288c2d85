/*
 * Table tests for renderMessages and renderActivity. Their records are built in one line each by
 * the helpers here and by report_records. Each row carries a name, which is printed when its
 * expected text does not match.
 */
#include "reports/message_reports.h"

#include <gtest/gtest.h>

#include "reports/report_records_test.h"

namespace {

// A message by Ann whose address ends with its ID, so the expected text can tell the posts apart
// by their address lines.
Message message(std::int64_t id, std::string subject, std::string createdAt) {
  Message m;
  m.ID = id;
  m.Subject = std::move(subject);
  m.CreatedAt = std::move(createdAt);
  m.Creator.Name = "Ann";
  m.AppURL = "https://app/m/" + std::to_string(id);
  return m;
}

// Every entry gets the same creation time, 23:30 at a -08:00 offset. The first activity row
// expects it shown as 2026-03-05, its own date; in UTC it would be the 6th.
TimelineEntry entry(std::string title, std::string excerpt, std::string appURL) {
  TimelineEntry e;
  e.Title = std::move(title);
  e.SummaryExcerpt = std::move(excerpt);
  e.AppURL = std::move(appURL);
  e.CreatedAt = "2026-03-05T23:30:00-08:00";
  e.Creator.Name = "Bob";
  return e;
}

TEST(RenderMessages, Table) {
  struct Row {
    const char* name;
    bool board;
    std::vector<Message> messages;
    std::int64_t limit;
    const char* incomplete;
    const char* text;
  };
  // The second row passes the posts out of order with limit 2. Sorted newest first they are Second
  // (03-05), First (03-01) and Third (02-01), and Third is dropped.
  const Row rows[] = {
      {"no message board", false, {}, 10, nullptr, "No message board enabled for this project."},
      {"newest first, at most the limit", true,
       {message(1, "First", "2026-03-01T09:00:00Z"), message(2, "Second", "2026-03-05T09:00:00Z"),
        message(3, "Third", "2026-02-01T09:00:00Z")},
       2, nullptr,
       "Apollo — recent messages\n- Second — Ann — 2026-03-05\n  https://app/m/2\n"
       "- First — Ann — 2026-03-01\n  https://app/m/1\n"},
      {"none, with what was not read", true, {}, 10, "the messages of 1 of 2 message boards could not be read.",
       "Apollo — recent messages\nNo messages found.\n"
       "Incomplete: the messages of 1 of 2 message boards could not be read.\n"},
  };
  for (const auto& row : rows) {
    // Builds a project whose dock holds an enabled message board, or only a to-do set, in which
    // case renderMessages reports that no board is enabled.
    Project project = row.board ? report_records::project({"message_board"}) : report_records::project({"todoset"});
    MessagesRead read{row.messages, {}};
    // Adds a shortfall note, which the expected text shows after the listing with the prefix
    // "Incomplete:".
    if (row.incomplete != nullptr) read.shortfalls.note(row.incomplete);
    EXPECT_EQ(renderMessages(project, read, row.limit), row.text) << row.name;
  }
}

TEST(RenderActivity, Table) {
  struct Row {
    const char* name;
    std::vector<TimelineEntry> entries;
    std::int64_t limit;
    const char* text;
  };
  const Row rows[] = {
      {"the excerpt as plain text, the date in its own offset",
       {entry("Title", "<b>Done</b> &amp; dusted", "https://app/e/1")}, 50,
       "Apollo — activity from last 7 days\n- Done & dusted — Bob — 2026-03-05\n  https://app/e/1\n"},
      {"the title without an excerpt, no address line without an address", {entry("Kickoff", "", "")}, 50,
       "Apollo — activity from last 7 days\n- Kickoff — Bob — 2026-03-05\n"},
      {"a negative limit shows none", {entry("Kickoff", "", "")}, -1,
       "Apollo — activity from last 7 days\nNo recent activity found.\n"},
  };
  for (const auto& row : rows) {
    // The window is 7 days in every row, so only the entry lines differ between rows. Limit -1
    // checks that a negative limit shows none.
    EXPECT_EQ(renderActivity(report_records::project(), TimelineRead{row.entries, {}}, 7, row.limit), row.text)
        << row.name;
  }
}

}  // namespace
