/*
 * Turns a gathering of to-dos into a plain-text report. renderTodos drops completed to-dos, and
 * for the overdue report also those that are undated or not yet due. It then orders the rest by
 * due date, cuts them to the limit, and writes one entry per to-do, followed by the gathering's
 * shortfalls.
 */
#include "reports/todo_reports.h"

#include <fmt/format.h>

#include <algorithm>
#include <vector>

#include "reports/report_helpers.h"
#include "reports/strip_html.h"

namespace {

// A to-do's title is plain text in Basecamp (its description is the rich-text field).
std::string entry(const Todo& todo) {
  // foldSpace keeps the title on one line, and an empty DueOn is printed as "no due date".
  std::string line = fmt::format("- {} — due {}", foldSpace(todo.Content), todo.DueOn.empty() ? "no due date" : todo.DueOn);
  if (!todo.Assignees.empty()) {
    line += " — ";
    for (std::size_t i = 0; i < todo.Assignees.size(); ++i) {
      if (i > 0) line += ", ";
      line += todo.Assignees[i].Name;
    }
  }
  return line + fmt::format("\n  {}\n", todo.AppURL);
}

}  // namespace

std::string renderTodos(const Project& project, const TodoGathering& gathering, bool overdue, std::int64_t limit,
                        std::string_view today) {
  std::vector<const Todo*> kept;
  for (const auto& todo : gathering.todos) {
    if (todo.Completed) continue;
    // Due dates are YYYY-MM-DD strings, so comparing the strings compares the dates. A to-do due
    // on `today` itself is not overdue.
    if (overdue && (todo.DueOn.empty() || todo.DueOn >= today)) continue;
    kept.push_back(&todo);
  }
  // An empty DueOn sorts before every date, so undated to-dos come first. Among equal dates,
  // stable_sort keeps the gathering's order.
  std::stable_sort(kept.begin(), kept.end(), [](const Todo* a, const Todo* b) { return a->DueOn < b->DueOn; });
  // The cut comes after sorting, so the limit keeps the earliest due dates.
  kept.resize(limitedCount(kept.size(), limit));
  std::string text = fmt::format("{} — {} {} to-dos\n", project.Name, kept.size(), overdue ? "overdue" : "open");
  for (const Todo* todo : kept) text += entry(*todo);
  if (kept.empty()) text += "No matching to-dos found.\n";
  return text + gathering.shortfalls.text();
}
