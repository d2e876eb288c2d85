#pragma once
// The tools of the `account` toolset, each running an account-wide report. They follow the seven
// project tools in the catalogue when that toolset is chosen.

#include <vector>

#include "mcp/tool_table.h"
#include "reports/account_reports.h"

// Appends the account toolset's tools, in catalogue order, to `table`; `reports` must outlive it.
void addAccountTools(std::vector<ToolDefinition>& table, AccountReports& reports);
