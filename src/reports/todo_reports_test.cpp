/*
 * Checks renderTodos against a table of cases, each rendered for report_records' project with a
 * fixed today of 2026-03-10. The cases cover ordering by due date, leaving out completed to-dos,
 * the overdue cut, the limit, how a title is printed, and the empty report with a shortfall after
 * it.
 */
#include "reports/todo_reports.h"

#include <gtest/gtest.h>

#include "reports/report_records_test.h"

namespace {

using report_records::todo;

TEST(RenderTodos, Table) {
  struct Row {
    const char* name;
    std::vector<Todo> todos;
    bool overdue;
    std::int64_t limit;
    // A shortfall to note on the gathering, or nullptr for none.
    const char* incomplete;
    const char* text;
  };
  // In the overdue row, "Today" is due on the fixed date and "Undated" has no date, so only "Late"
  // stays. In the title row, the markup and the entity are printed as they are, while the run of
  // spaces and the newline fold to single spaces.
  const Row rows[] = {
      {"open by due date, completed left out",
       {todo(1, "Ship", "2026-03-20", false, {"Ann", "Bob"}), todo(2, "Plan", ""), todo(3, "Done", "2026-01-01", true)},
       false, 100, nullptr,
       "Apollo — 2 open to-dos\n- Plan — due no due date\n  https://app/t/2\n"
       "- Ship — due 2026-03-20 — Ann, Bob\n  https://app/t/1\n"},
      {"overdue: due before today only",
       {todo(4, "Today", "2026-03-10"), todo(5, "Late", "2026-03-09"), todo(6, "Undated", "")}, true, 200, nullptr,
       "Apollo — 1 overdue to-dos\n- Late — due 2026-03-09\n  https://app/t/5\n"},
      {"the limit keeps the earliest", {todo(7, "B", "2026-04-02"), todo(8, "A", "2026-04-01")}, false, 1, nullptr,
       "Apollo — 1 open to-dos\n- A — due 2026-04-01\n  https://app/t/8\n"},
      {"a title is plain text on one line", {todo(9, "a  <b>\n&amp; c", "")}, false, 100, nullptr,
       "Apollo — 1 open to-dos\n- a <b> &amp; c — due no due date\n  https://app/t/9\n"},
      {"none, with what was not read", {}, false, 100, "the to-dos of List 3 could not be read.",
       "Apollo — 0 open to-dos\nNo matching to-dos found.\nIncomplete: the to-dos of List 3 could not be read.\n"},
  };
  for (const auto& row : rows) {
    TodoGathering gathering{row.todos, {}};
    // The noted shortfall is printed after the "No matching to-dos found." line, behind
    // "Incomplete: ", as the last row expects.
    if (row.incomplete != nullptr) gathering.shortfalls.note(row.incomplete);
    EXPECT_EQ(renderTodos(report_records::project(), gathering, row.overdue, row.limit, "2026-03-10"), row.text)
        << row.name;
  }
}

}  // namespace
