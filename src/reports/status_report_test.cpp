/*
 * Checks renderSnapshot's exact text for one fixture project: every section present, no card
 * tables, failed to-dos, failed activity, and the error returned when every section fails. Each
 * case edits a fresh copy of snapshot().
 */
#include "reports/status_report.h"

#include <gtest/gtest.h>

#include "reports/report_records_test.h"

namespace {

const Error kBusy = makeError("Basecamp 503 Service Unavailable: busy");
constexpr std::string_view kToday = "2026-03-10";

// A project with message boards and a card table, one overdue to-do, no messages or activity.
SnapshotGathering snapshot() {
  CardTableDocument table;
  table.Lists = {CardColumn{}};
  table.Lists[0].Title = "Doing";
  table.Lists[0].CardsCount = 1;
  // Its due day is the one before kToday, so the to-do is both open and overdue and appears in
  // both sections.
  TodoGathering todos{{report_records::todo(4, "Late", "2026-03-09")}, {}};
  return SnapshotGathering{report_records::project({"todoset", "message_board", "kanban_board"}), todos,
                           MessagesRead{}, TimelineRead{}, {{"Ops", table}}};
}

// The two to-do sections as rendered from the fixture; both list the same single to-do.
const std::string kTodos =
    "Apollo — 1 open to-dos\n- Late — due 2026-03-09\n  https://app/t/4\n\n\n"
    "Apollo — 1 overdue to-dos\n- Late — due 2026-03-09\n  https://app/t/4\n\n\n";
const std::string kRest =
    "Apollo — recent messages\nNo messages found.\n\n\nApollo — activity from last 7 days\nNo recent activity found.\n";

TEST(RenderSnapshot, Table) {
  struct Row {
    const char* name;
    SnapshotGathering gathered;
    std::string text;
  };
  SnapshotGathering noCards = snapshot();
  noCards.cardTables.clear();
  SnapshotGathering todosFailed = snapshot();
  // Assigning an Error to a Result field marks that read as failed.
  todosFailed.todos = kBusy;
  SnapshotGathering activityFailed = snapshot();
  activityFailed.activity = kBusy;
  const std::string head = "LIVE BASECAMP STATUS\nProject: Apollo [ID 7]\n";
  const Row rows[] = {
      {"every section, card tables after the to-dos", snapshot(),
       head + kTodos + "Card table — 1 open card: Doing 1\n\n\n" + kRest},
      {"no card table, no card section", noCards, head + kTodos + kRest},
      {"both to-do sections from one failed gathering", todosFailed,
       head + "Open to-dos: could not be read (Basecamp 503 Service Unavailable: busy).\n\n\n"
              "Overdue to-dos: could not be read (Basecamp 503 Service Unavailable: busy).\n\n\n"
              "Card table — 1 open card: Doing 1\n\n\n" + kRest},
      {"a failed section in its place", activityFailed,
       head + kTodos + "Card table — 1 open card: Doing 1\n\n\nApollo — recent messages\nNo messages found.\n\n\n"
              "Recent activity: could not be read (Basecamp 503 Service Unavailable: busy).\n"},
  };
  // ASSERT ends the test at the first row whose render failed; EXPECT lets every row's text be
  // compared.
  for (const auto& row : rows) {
    auto text = renderSnapshot(row.gathered, kToday);
    ASSERT_TRUE(text.ok()) << row.name;
    EXPECT_EQ(text.value(), row.text) << row.name;
  }
}

// Messages and activity fail with a different error, so only the to-dos' error can be the one
// returned; the card tables stay readable yet do not count.
TEST(RenderSnapshot, EverySectionFailedIsTheFirstError) {
  const Error first = makeError("first");
  SnapshotGathering failed = snapshot();
  failed.todos = first;
  failed.messages = kBusy;
  failed.activity = kBusy;
  auto text = renderSnapshot(failed, kToday);
  ASSERT_FALSE(text.ok());
  EXPECT_EQ(text.error().text, "first");
}

}  // namespace
