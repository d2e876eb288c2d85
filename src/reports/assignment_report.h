#pragma once
// The connected person's open assignments: every one (priorities first), or those of one due
// scope, each read with a single request.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "basecamp/api_client.h"
#include "basecamp/due_records.h"
#include "platform/context.h"
#include "platform/result.h"

// The due scopes Basecamp answers, in the order it lists them.
inline constexpr std::array<std::string_view, 6> kAssignmentScopes = {
    "overdue", "due_today", "due_tomorrow", "due_later_this_week", "due_next_week", "due_later"};

bool isAssignmentScope(std::string_view scope);

struct AssignmentsRead {
  std::vector<Assignment> priorities;  // the person's own order
  std::vector<Assignment> others;
};

// An empty scope reads every open assignment; any other must be one of kAssignmentScopes.
Result<AssignmentsRead> gatherAssignments(BasecampClient& basecamp, const Context& context, std::string_view scope);

// The priorities in their order, then the others by due date (undated last), card steps after
// their card; at most `limit` items.
std::string renderAssignments(const AssignmentsRead& read, std::string_view scope, std::int64_t limit);
