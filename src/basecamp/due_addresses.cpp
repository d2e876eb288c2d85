/*
 * Builds the account-wide "what is due" addresses by passing accountURL a path. Any text the
 * caller supplies, such as a scope or two dates, goes through escapeQueryComponent before it joins
 * the query.
 */
#include "basecamp/due_addresses.h"

#include <fmt/format.h>

#include "basecamp/addresses.h"
#include "platform/query.h"

std::string myAssignmentsURL(const BasecampClient& basecamp) {
  return accountURL(basecamp, "/my/assignments.json");
}

std::string myDueAssignmentsURL(const BasecampClient& basecamp, std::string_view scope) {
  return accountURL(basecamp, fmt::format("/my/assignments/due.json?scope={}", escapeQueryComponent(scope)));
}

std::string overdueTodosReportURL(const BasecampClient& basecamp) {
  return accountURL(basecamp, "/reports/todos/overdue.json");
}

// Both dates are placed in the query as given. Nothing here checks their YYYY-MM-DD form or that
// startsOn comes before endsOn.
std::string upcomingScheduleURL(const BasecampClient& basecamp, std::string_view startsOn, std::string_view endsOn) {
  return accountURL(basecamp, fmt::format("/reports/schedules/upcoming.json?window_starts_on={}&window_ends_on={}",
                                          escapeQueryComponent(startsOn), escapeQueryComponent(endsOn)));
}
