#pragma once
// The account-wide reports of the `account` toolset: questions asked across every project, most
// answered by one of Basecamp's account-wide endpoints, and single items named by their address.
// Each is, like the project reports, a gathering (records and what could not be read) and a pure
// rendering.
//
// Thread-safe; `basecamp` and `clock` must outlive the reports.

#include <cstdint>
#include <string>
#include <string_view>

#include "basecamp/api_client.h"
#include "platform/clock.h"
#include "platform/context.h"
#include "platform/result.h"

class AccountReports {
 public:
  AccountReports(BasecampClient& basecamp, const Clock& clock) : basecamp_(basecamp), clock_(clock) {}

  // --- What is due: assignments, overdue to-dos, the schedule ---

  // The connected person's open assignments, priorities first; with a due `scope` ("overdue",
  // "due_today", ... see assignment_report.h) only those. An unknown scope fails, unread.
  Result<std::string> assignments(const Context& context, std::string_view scope, std::int64_t limit);
  // Every overdue to-do of the account, grouped by how late it is.
  Result<std::string> accountOverdue(const Context& context, std::int64_t limit);
  // The schedule of today and the `days` - 1 days after it (1 to kMaxScheduleDays).
  Result<std::string> upcomingSchedule(const Context& context, std::int64_t days, std::int64_t limit);
  static constexpr std::int64_t kMaxScheduleDays = 62;

  // --- Finding and reading: search, one item, a card table ---

 private:
  BasecampClient& basecamp_;
  const Clock& clock_;
};
