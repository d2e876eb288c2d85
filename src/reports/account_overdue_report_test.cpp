/*
 * Table test of renderAccountOverdue with today fixed at 2026-03-10, so every days-late figure in
 * the expected text is counted to that date. Each row renders a whole report and compares the full
 * text, naming the row on failure.
 */
#include "reports/account_overdue_report.h"

#include <gtest/gtest.h>

#include "reports/due_records_test.h"

namespace {

using due_records::lateTodo;

TEST(RenderAccountOverdue, Table) {
  struct Row {
    const char* name;
    OverdueTodos overdue;
    std::int64_t limit;
    const char* text;
  };
  // A completed to-do in a group must neither be listed nor counted in the header or its group
  // heading.
  Todo completed = lateTodo(9, "Done", "2026-03-08");
  completed.Completed = true;
  // The four lists fill the groups in order, from under a week to over three months late; the
  // third is empty to check that an empty group gets no heading.
  const OverdueTodos spread{{lateTodo(1, "Yesterday's", "2026-03-09", {"Ann"}), lateTodo(2, "Older", "2026-03-05")},
                            {lateTodo(3, "Two weeks", "2026-02-24", {"Ann", "Bob"}, "Beta")},
                            {},
                            {lateTodo(4, "Forgotten", "2025-10-01")}};
  // The limit row shows the cut running across groups: 3 of 4 leaves out the whole last group, and
  // the count reads "3 of 4". The odd-date row shows an unparseable "soon" rendered with no days
  // late and whitespace in the content folded to single spaces while markup is kept.
  const Row rows[] = {
      {"groups from the least late, each latest first, empty ones left out", spread, 100,
       "Overdue to-dos across the account — 4\n"
       "Under a week late (2):\n"
       "- Yesterday's — due 2026-03-09, 1 day late — Apollo — Ann\n  https://app/t/1\n"
       "- Older — due 2026-03-05, 5 days late — Apollo\n  https://app/t/2\n"
       "A week to a month late (1):\n"
       "- Two weeks — due 2026-02-24, 14 days late — Beta — Ann, Bob\n  https://app/t/3\n"
       "Over three months late (1):\n"
       "- Forgotten — due 2025-10-01, 160 days late — Apollo\n  https://app/t/4\n"},
      {"the limit cuts across the groups and says so", spread, 3,
       "Overdue to-dos across the account — 3 of 4\n"
       "Under a week late (2):\n"
       "- Yesterday's — due 2026-03-09, 1 day late — Apollo — Ann\n  https://app/t/1\n"
       "- Older — due 2026-03-05, 5 days late — Apollo\n  https://app/t/2\n"
       "A week to a month late (1):\n"
       "- Two weeks — due 2026-02-24, 14 days late — Beta — Ann, Bob\n  https://app/t/3\n"},
      {"a completed to-do and an odd date", {{completed, lateTodo(5, "a <b>\n c", "soon")}, {}, {}, {}}, 100,
       "Overdue to-dos across the account — 1\n"
       "Under a week late (1):\n- a <b> c — due soon — Apollo\n  https://app/t/5\n"},
      {"none", {}, 100, "Overdue to-dos across the account — 0\nNo overdue to-dos found.\n"},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(renderAccountOverdue(row.overdue, row.limit, "2026-03-10"), row.text) << row.name;
  }
}

}  // namespace
