#pragma once
// The account toolset's tools of what is due: the connected person's assignments, the account's
// overdue to-dos and its upcoming schedule.

#include <vector>

#include "mcp/tool_table.h"
#include "reports/account_reports.h"

// Appends the three tools, in catalogue order, to `table`; `reports` must outlive it.
void addDueTools(std::vector<ToolDefinition>& table, AccountReports& reports);
