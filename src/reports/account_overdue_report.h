#pragma once
// Every overdue to-do of the account, grouped by how late it is, from Basecamp's account-wide
// report: one request, whatever the number of projects (walking them would cost a request per
// project and per list).

#include <cstdint>
#include <string>
#include <string_view>

#include "basecamp/api_client.h"
#include "basecamp/due_records.h"
#include "platform/context.h"
#include "platform/result.h"

Result<OverdueTodos> gatherAccountOverdue(BasecampClient& basecamp, const Context& context);

// The groups from the least late to the most, each by due date (the latest first), with the
// days late counted to `today` (YYYY-MM-DD); at most `limit` to-dos in all. Empty groups are left out.
std::string renderAccountOverdue(const OverdueTodos& overdue, std::int64_t limit, std::string_view today);
