// AccountReports: what is due (assignment_report.h, account_overdue_report.h, schedule_report.h).

#include <fmt/format.h>

#include "platform/quote.h"
#include "platform/unicode.h"
#include "reports/account_overdue_report.h"
#include "reports/account_reports.h"
#include "reports/assignment_report.h"
#include "reports/local_time.h"
#include "reports/schedule_report.h"

namespace {

// Builds the comma-separated list of known scopes; the first name gets no separator because
// `known` is still empty, giving "overdue, due_today, ..." in kAssignmentScopes order.
Error unknownScope(std::string_view scope) {
  std::string known;
  for (auto name : kAssignmentScopes) known += fmt::format("{}{}", known.empty() ? "" : ", ", name);
  return makeError(fmt::format("scope must be one of {} (or empty for every open assignment), not {}", known,
                               quote(scope)));
}

}  // namespace

Result<std::string> AccountReports::assignments(const Context& context, std::string_view given, std::int64_t limit) {
  // Any letter case, as the project status filter takes it.
  std::string scope = toLowerSimple(given);
  // The check runs on the lowered text, but the error quotes what the caller typed; an empty scope
  // skips the check and reads every open assignment, and an unknown one fails before any request.
  if (!scope.empty() && !isAssignmentScope(scope)) return unknownScope(given);
  auto read = gatherAssignments(basecamp_, context, scope);
  if (!read) return read.error();
  return renderAssignments(read.value(), scope, limit);
}

Result<std::string> AccountReports::accountOverdue(const Context& context, std::int64_t limit) {
  auto read = gatherAccountOverdue(basecamp_, context);
  if (!read) return read.error();
  // Today's local date from the clock is passed in so the days late are counted to the day the
  // report is made, keeping the rendering itself pure.
  return renderAccountOverdue(read.value(), limit, localDate(clock_));
}

Result<std::string> AccountReports::upcomingSchedule(const Context& context, std::int64_t days, std::int64_t limit) {
  // The range is checked before any request; 0, negative or above 62 days fails with a message
  // naming the bounds.
  if (days < 1 || days > kMaxScheduleDays) {
    return makeError(fmt::format("days must be from 1 to {}, not {}", kMaxScheduleDays, days));
  }
  // The window is computed once and shared by gathering and rendering, so both agree on which days
  // the schedule covers.
  ScheduleWindow window = scheduleWindow(localDate(clock_), days);
  auto read = gatherSchedule(basecamp_, context, window);
  if (!read) return read.error();
  return renderSchedule(read.value(), window, limit);
}
