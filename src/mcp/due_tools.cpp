/*
 * Registers the account toolset's three due-work tools in catalogue order. Each entry gives a
 * name, the description clients read, its argument list, and a handler. The handler captures
 * reports by reference and calls one AccountReports method with the arguments read by key, so the
 * keys in a handler must match those in its argument list.
 */
#include "mcp/due_tools.h"

#include "reports/assignment_report.h"

namespace {

// A limit from 1 to maximum, defaulting to fallback; for example limit(50, 200) accepts 1 to 200
// and uses 50 when omitted.
ToolArgument limit(std::int64_t fallback, std::int64_t maximum) { return boundedInteger("limit", fallback, 1, maximum); }

// No default in the schema: leaving the scope out is how every open assignment is asked for.
ToolArgument dueScope() {
  ToolArgument argument;
  argument.key = "scope";
  argument.kind = ArgumentKind::kString;
  // The schema's enum offers exactly the names in kAssignmentScopes.
  argument.enumValues.assign(kAssignmentScopes.begin(), kAssignmentScopes.end());
  argument.description = "Only the assignments due in this window; leave it out for every open assignment";
  return argument;
}

ToolArgument scheduleDays() {
  // From 1 to AccountReports::kMaxScheduleDays days, defaulting to 7.
  return boundedInteger("days", 7, 1, AccountReports::kMaxScheduleDays, "How many days to show, today included");
}

}  // namespace

void addDueTools(std::vector<ToolDefinition>& table, AccountReports& reports) {
  table.push_back({"basecamp_get_my_assignments",
                   "List the open to-dos, cards and card steps assigned to the connected Basecamp user across "
                   "every project, priorities first; or only those of one due scope (overdue, due today, "
                   "tomorrow, later this week, next week, later). Use for \"what is on my plate\" or \"what of "
                   "mine is overdue\". Read-only.",
                   {dueScope(), limit(50, 200)},
                   [&reports](const Context& context, const ToolArguments& args) {
                     return reports.assignments(context, args.text("scope"), args.integer("limit"));
                   }});
  table.push_back({"basecamp_get_account_overdue_todos",
                   "List every overdue to-do in the Basecamp account, whoever it is assigned to, grouped by how "
                   "late it is (under a week, a week to a month, a month to three, over three months), with "
                   "projects and assignees. Use for overdue work across all projects; basecamp_get_overdue_todos "
                   "covers one project. Read-only.",
                   {limit(100, 500)},
                   [&reports](const Context& context, const ToolArguments& args) {
                     return reports.accountOverdue(context, args.integer("limit"));
                   }});
  table.push_back({"basecamp_get_upcoming_schedule",
                   "List what is coming up on the Basecamp account's schedules: events, occurrences of recurring "
                   "events, and to-dos, cards and steps due, from today for the given number of days, in time "
                   "order in the server's time zone. Use for \"what is on this week\". Read-only.",
                   {scheduleDays(), limit(50, 200)},
                   [&reports](const Context& context, const ToolArguments& args) {
                     return reports.upcomingSchedule(context, args.integer("days"), args.integer("limit"));
                   }});
}
