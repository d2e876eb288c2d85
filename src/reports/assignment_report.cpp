/*
 * Reads the connected person's assignments with one request and renders them as a flat text
 * listing. With no scope the answer is split into priorities and the rest; with a due scope
 * everything lands in the rest. Rendering keeps the priorities in their given order, sorts the
 * rest by due date with undated last, lists each open item followed by its open steps, then cuts
 * the whole list to the limit. The header names the scope and counts the items.
 */
#include "reports/assignment_report.h"

#include <fmt/format.h>

#include <algorithm>

#include "basecamp/due_addresses.h"
#include "reports/due_items.h"
#include "reports/report_helpers.h"
#include "reports/strip_html.h"

namespace {

// One line of the listing: an assignment or a step of an assigned card.
struct Listed {
  // The title already carries the kind suffix or the "step of" note, so rendering adds nothing to
  // it.
  std::string title;
  std::string due;
  std::string project;
  std::string appURL;
  // Steps carry their item's flag, so they are marked priority when their card is.
  bool priority = false;
};

std::string header(std::string_view scope) {
  if (scope.empty()) return "My open assignments";
  if (scope == "overdue") return "My overdue assignments";
  // Every scope other than "overdue" in kAssignmentScopes begins with "due_", which the substring
  // from 4 drops before the underscores become spaces.
  std::string when(scope.substr(4));  // "due_later_this_week" → "later this week"
  std::replace(when.begin(), when.end(), '_', ' ');
  return "My assignments due " + when;
}

// A completed item is skipped with all its steps, even open ones; a step keeps its own due date
// and address but takes its item's project.
void list(const Assignment& item, bool priority, std::vector<Listed>& out) {
  if (item.Completed) return;
  std::string title = itemTitle(item) + kindSuffix(item.Type);
  out.push_back({std::move(title), dueText(item.DueOn), item.Bucket.Name, item.AppURL, priority});
  for (const auto& step : item.Children) {
    if (step.Completed) continue;
    std::string title = fmt::format("{} (step of {})", foldSpace(step.Content), itemTitle(item));
    out.push_back({std::move(title), dueText(step.DueOn), item.Bucket.Name, step.AppURL, priority});
  }
}

// Dated before undated, earliest first; Basecamp's order among equals.
std::vector<Assignment> byDueDate(std::vector<Assignment> items) {
  std::stable_sort(items.begin(), items.end(), [](const Assignment& a, const Assignment& b) {
    // When exactly one date is empty, a sorts first only if b is the undated one; two undated
    // items compare as equal and keep Basecamp's order.
    if (a.DueOn.empty() != b.DueOn.empty()) return b.DueOn.empty();
    return a.DueOn < b.DueOn;
  });
  return items;
}

std::string entry(const Listed& item) {
  std::string line = fmt::format("- {} — {}", item.title, item.due);
  if (!item.project.empty()) line += " — " + item.project;
  if (item.priority) line += " — priority";
  return line + fmt::format("\n  {}\n", item.appURL);
}

}  // namespace

bool isAssignmentScope(std::string_view scope) {
  return std::find(kAssignmentScopes.begin(), kAssignmentScopes.end(), scope) != kAssignmentScopes.end();
}

Result<AssignmentsRead> gatherAssignments(BasecampClient& basecamp, const Context& context, std::string_view scope) {
  AssignmentsRead read;
  if (scope.empty()) {
    MyAssignments all;
    if (Status fetched = getAbsolute(basecamp, context, myAssignmentsURL(basecamp), all); !fetched) {
      return fetched.error();
    }
    read.priorities = std::move(all.Priorities);
    read.others = std::move(all.NonPriorities);
    return read;
  }
  if (Status fetched = getAbsolute(basecamp, context, myDueAssignmentsURL(basecamp, scope), read.others); !fetched) {
    return fetched.error();
  }
  return read;
}

std::string renderAssignments(const AssignmentsRead& read, std::string_view scope, std::int64_t limit) {
  std::vector<Listed> listed;
  for (const auto& item : read.priorities) list(item, true, listed);
  // byDueDate takes its own copy, so the sort leaves `read` unchanged.
  for (const auto& item : byDueDate(read.others)) list(item, false, listed);
  // The limit applies after steps are expanded, so a card's steps count against it and can push
  // later items out.
  std::size_t shown = limitedCount(listed.size(), limit);
  std::string text = fmt::format("{} — {}\n", header(scope), itemCount(shown, listed.size()));
  for (std::size_t i = 0; i < shown; ++i) text += entry(listed[i]);
  // The empty message depends on the full list, so a limit of 0 with items prints only the header.
  if (listed.empty()) text += "No assignments found.\n";
  return text;
}
