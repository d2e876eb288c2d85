/*
 * Tests the rendering of assignments from fixed records and the scope check. Each row gives the
 * priorities and the others, a scope and a limit, and compares the full text, which covers
 * ordering, card steps, headers and the limit's "N of M" count. A second test checks that only
 * Basecamp's own scope names pass, exactly as written.
 */
#include "reports/assignment_report.h"

#include <gtest/gtest.h>

#include "reports/due_records_test.h"

namespace {

using due_records::assignment;

// A card with one open step and one completed step; the double space in the open step checks that
// step text is folded, and the completed step must not appear.
Assignment cardWithSteps() {
  Assignment card = assignment(5, "Homepage", "2026-03-12", "Web", "kanban_card");
  AssignmentStep open{51, "kanban_step", "Sketch  it", "2026-03-11", "https://app/s/51", false, {}};
  AssignmentStep done{52, "kanban_step", "Done already", "", "https://app/s/52", true, {}};
  card.Children = {open, done};
  return card;
}

TEST(RenderAssignments, Table) {
  struct Row {
    const char* name;
    AssignmentsRead read;
    const char* scope;
    std::int64_t limit;
    const char* text;
  };
  // A completed assignment among the others must be dropped entirely, not only hidden by the
  // limit.
  Assignment completed = assignment(9, "Finished", "2026-03-01");
  completed.Completed = true;
  // In the first row the undated "Someday" comes before "Soon" in the input but must follow it,
  // while the undated priority stays in its given place. In the limit row "B" and "A" are given in
  // reverse date order, so a limit of 1 keeps "A".
  const Row rows[] = {
      {"priorities first in their order, then by due date, undated last",
       {{assignment(1, "Urgent", "2026-03-20"), assignment(2, "Also urgent", "")},
        {assignment(3, "Someday", ""), assignment(4, "Soon", "2026-03-11", "Beta")}},
       "", 50,
       "My open assignments — 4 items\n"
       "- Urgent — due 2026-03-20 — Apollo — priority\n  https://app/a/1\n"
       "- Also urgent — no due date — Apollo — priority\n  https://app/a/2\n"
       "- Soon — due 2026-03-11 — Beta\n  https://app/a/4\n"
       "- Someday — no due date — Apollo\n  https://app/a/3\n"},
      {"a card's open steps follow it; completed ones are left out",
       {{}, {cardWithSteps(), completed}}, "overdue", 50,
       "My overdue assignments — 2 items\n"
       "- Homepage (card) — due 2026-03-12 — Web\n  https://app/a/5\n"
       "- Sketch it (step of Homepage) — due 2026-03-11 — Web\n  https://app/s/51\n"},
      {"a scope names its window", {{}, {assignment(6, "Call", "2026-03-13")}}, "due_later_this_week", 50,
       "My assignments due later this week — 1 item\n- Call — due 2026-03-13 — Apollo\n  https://app/a/6\n"},
      {"the limit says what it left out",
       {{}, {assignment(7, "B", "2026-04-02"), assignment(8, "A", "2026-04-01")}}, "due_next_week", 1,
       "My assignments due next week — 1 of 2 items\n- A — due 2026-04-01 — Apollo\n  https://app/a/8\n"},
      {"none", {}, "due_today", 50, "My assignments due today — 0 items\nNo assignments found.\n"},
      {"a limit of 0 shows none", {{}, {assignment(10, "X", "")}}, "", 0,
       "My open assignments — 0 of 1 item\n"},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(renderAssignments(row.read, row.scope, row.limit), row.text) << row.name;
  }
}

TEST(AssignmentScopes, OnlyBasecampsOwn) {
  for (auto scope : kAssignmentScopes) EXPECT_TRUE(isAssignmentScope(scope)) << scope;
  // The check is exact and case-sensitive and rejects the empty scope, so callers lower the text
  // first and handle an empty scope themselves.
  for (const char* scope : {"", "due", "Overdue", "due_yesterday"}) EXPECT_FALSE(isAssignmentScope(scope)) << scope;
}

}  // namespace
