#pragma once
// The account toolset's tools for finding and reading: the search, one item by its address, a
// project's card table.

#include <vector>

#include "mcp/tool_table.h"
#include "reports/account_reports.h"

// Appends basecamp_search, basecamp_read_item and basecamp_get_card_table to `table`; `reports`
// must outlive it.
void addFindingTools(std::vector<ToolDefinition>& table, AccountReports& reports);
