#pragma once
// The addresses of Basecamp's account-wide "what is due" endpoints, built as addresses.h builds
// every other: the API origin, the connected account, the path.

#include <string>
#include <string_view>

class BasecampClient;

// Every open assignment of the connected person, priorities apart.
std::string myAssignmentsURL(const BasecampClient& basecamp);

// The connected person's assignments of one due scope, such as "overdue" or "due_next_week".
std::string myDueAssignmentsURL(const BasecampClient& basecamp, std::string_view scope);

// Every overdue to-do of the account, grouped by how late it is.
std::string overdueTodosReportURL(const BasecampClient& basecamp);

// The schedule entries, occurrences and due items from `startsOn` to `endsOn` (YYYY-MM-DD, both
// days included).
std::string upcomingScheduleURL(const BasecampClient& basecamp, std::string_view startsOn, std::string_view endsOn);
