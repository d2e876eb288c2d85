#include "mcp/account_tools.h"

void addAccountTools(std::vector<ToolDefinition>& table, AccountReports& reports) {
  (void)table;
  (void)reports;
  // --- What is due: assignments, overdue to-dos, the schedule ---

  // --- Finding and reading: search, one item, a card table ---
}
