#include "mcp/account_tools.h"

#include "mcp/due_tools.h"
#include "mcp/finding_tools.h"

void addAccountTools(std::vector<ToolDefinition>& table, AccountReports& reports) {
  // --- What is due: assignments, overdue to-dos, the schedule ---
  addDueTools(table, reports);

  // --- Finding and reading: search, one item, a card table ---
  addFindingTools(table, reports);
}
