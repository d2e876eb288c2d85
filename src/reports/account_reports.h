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

  // --- Finding and reading: search, one item, a card table ---

 private:
  // Marked until the first account report reads them.
  [[maybe_unused]] BasecampClient& basecamp_;
  [[maybe_unused]] const Clock& clock_;
};
