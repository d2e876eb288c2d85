// The finding and reading reports of AccountReports: search, one item, a card table.

#include "basecamp/item_addresses.h"
#include "reports/account_reports.h"
#include "reports/card_board_report.h"
#include "reports/item_report.h"
#include "reports/project_reports.h"
#include "reports/search_report.h"

// The request is checked before anything is read, so an invalid query fails without a server call.
// After that, each step returns the first error unchanged and only a complete read is rendered.
Result<std::string> AccountReports::search(const Context& context, std::string_view query, std::string_view type,
                                           std::int64_t projectID, std::int64_t limit) {
  auto request = checkedSearch({std::string(query), std::string(type), projectID, limit});
  if (!request) return request.error();
  auto read = gatherSearch(basecamp_, context, request.value());
  if (!read) return read.error();
  return renderSearch(request.value(), read.value());
}

// The address is parsed with rules taken from the client, so an address that does not parse fails
// before anything is read.
Result<std::string> AccountReports::item(const Context& context, std::string_view address, std::int64_t limit) {
  auto parsed = parseItemAddress(address, itemAddressRules(basecamp_));
  if (!parsed) return parsed.error();
  auto read = gatherItem(basecamp_, context, parsed.value());
  if (!read) return read.error();
  return renderItem(read.value(), limit);
}

// The project is read first because gatherCardBoard works from its record and the rendered header
// uses its name. `limit` goes to both gatherCardBoard and renderCardBoard.
Result<std::string> AccountReports::cardTable(const Context& context, std::int64_t projectID, std::string_view column,
                                              std::int64_t limit) {
  auto project = gatherProject(basecamp_, context, projectID);
  if (!project) return project.error();
  auto read = gatherCardBoard(basecamp_, context, project.value(), column, limit);
  if (!read) return read.error();
  return renderCardBoard(project.value(), read.value(), limit);
}
