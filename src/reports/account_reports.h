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

  // What the account's search finds for `query`, narrowed to one recording `type` and one project
  // when given ("" and 0: all), at most `limit` results (search_report.h).
  Result<std::string> search(const Context& context, std::string_view query, std::string_view type,
                             std::int64_t projectID, std::int64_t limit);
  // The item an address names, web app's or API's, with its last `limit` comments (item_report.h).
  // An address of another origin or account is refused and never fetched.
  Result<std::string> item(const Context& context, std::string_view address, std::int64_t limit);
  // The project's card table: its columns, and at most `limit` cards of each, or only of the
  // column titled `column` (card_board_report.h).
  Result<std::string> cardTable(const Context& context, std::int64_t projectID, std::string_view column,
                                std::int64_t limit);

 private:
  BasecampClient& basecamp_;
  const Clock& clock_;
};
