/*
 * Reads Basecamp's account-wide overdue to-do report with one request and renders it as text. The
 * report arrives already split into four lateness groups; rendering drops completed to-dos, sorts
 * each group by due date with the latest first, and shares one limit across the groups in their
 * fixed order, from the least late to the most. The header counts every open to-do and says "N of
 * M" when the limit hides some; each line gives the due date, days late, project, assignees and
 * web address.
 */
#include "reports/account_overdue_report.h"

#include <fmt/format.h>

#include <algorithm>
#include <vector>

#include "basecamp/due_addresses.h"
#include "reports/calendar_dates.h"
#include "reports/due_items.h"
#include "reports/report_helpers.h"
#include "reports/strip_html.h"

namespace {

// Pairs a heading with one of the report's to-do lists; the pointer refers into the OverdueTodos
// being rendered.
struct Group {
  const char* name;
  const std::vector<Todo>* todos;
};

// Days late are counted from the due date to today; an unreadable date or one not yet past shows
// only "due X", and due 2026-03-09 with today 2026-03-10 gives "due 2026-03-09, 1 day late".
std::string lateness(const Todo& todo, std::string_view today) {
  auto late = daysBetween(todo.DueOn, today);
  if (!late || *late <= 0) return fmt::format("due {}", todo.DueOn);
  return fmt::format("due {}, {} day{} late", todo.DueOn, *late, *late == 1 ? "" : "s");
}

std::string entry(const Todo& todo, std::string_view today) {
  std::string line = fmt::format("- {} — {}", foldSpace(todo.Content), lateness(todo, today));
  if (!todo.Bucket.Name.empty()) line += " — " + todo.Bucket.Name;
  if (!todo.Assignees.empty()) line += " — " + assigneeNames(todo.Assignees);
  return line + fmt::format("\n  {}\n", todo.AppURL);
}

std::vector<const Todo*> open(const std::vector<Todo>& todos) {
  std::vector<const Todo*> kept;
  for (const auto& todo : todos) {
    if (!todo.Completed) kept.push_back(&todo);
  }
  std::stable_sort(kept.begin(), kept.end(), [](const Todo* a, const Todo* b) { return a->DueOn > b->DueOn; });
  return kept;
}

}  // namespace

Result<OverdueTodos> gatherAccountOverdue(BasecampClient& basecamp, const Context& context) {
  OverdueTodos overdue;
  if (Status fetched = getAbsolute(basecamp, context, overdueTodosReportURL(basecamp), overdue); !fetched) {
    return fetched.error();
  }
  return overdue;
}

std::string renderAccountOverdue(const OverdueTodos& overdue, std::int64_t limit, std::string_view today) {
  const Group groups[] = {{"Under a week late", &overdue.UnderAWeekLate},
                          {"A week to a month late", &overdue.OverAWeekLate},
                          {"A month to three months late", &overdue.OverAMonthLate},
                          {"Over three months late", &overdue.OverThreeMonthsLate}};
  std::size_t total = 0;
  // The total counts open to-dos over all groups before any limit, so the header can say how many
  // exist.
  for (const auto& group : groups) total += open(*group.todos).size();
  std::size_t left = limitedCount(total, limit);
  std::string count = left < total ? fmt::format("{} of {}", left, total) : std::to_string(total);
  std::string text = fmt::format("Overdue to-dos across the account — {}\n", count);
  for (const auto& group : groups) {
    auto todos = open(*group.todos);
    // `left` runs down across the groups: with a limit of 3 and groups of 2, 1 and 1 open to-dos,
    // the first shows 2, the second 1, and the last is skipped since nothing is left.
    std::size_t shown = std::min(left, todos.size());
    if (shown == 0) continue;
    // The heading gives the group's full open count, even when the limit shows fewer of its
    // to-dos.
    text += fmt::format("{} ({}):\n", group.name, todos.size());
    for (std::size_t i = 0; i < shown; ++i) text += entry(*todos[i], today);
    left -= shown;
  }
  // The empty message depends on the total rather than on what was shown, so a limit of 0 with
  // overdue to-dos prints only the header.
  if (total == 0) text += "No overdue to-dos found.\n";
  return text;
}
