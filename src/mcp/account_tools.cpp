#include "mcp/account_tools.h"

#include "mcp/finding_tools.h"

void addAccountTools(std::vector<ToolDefinition>& table, AccountReports& reports) {
  // --- What is due: assignments, overdue to-dos, the schedule ---

  // --- Finding and reading: search, one item, a card table ---
  addFindingTools(table, reports);
}
