#include "reports/card_table_report.h"

#include <fmt/format.h>

#include <vector>

#include "basecamp/api_client.h"
#include "reports/shortfalls.h"

std::string renderCardTable(const std::string& label, const CardTableDocument& table) {
  std::int64_t open = 0;
  std::string columns;
  for (const auto& column : table.Lists) {
    const bool done = column.Type == "Kanban::DoneColumn";
    if (!done) open += column.CardsCount;
    if (!columns.empty()) columns += ", ";
    columns += fmt::format("{} {}{}", column.Title, column.CardsCount, done ? " (done)" : "");
  }
  std::string text = fmt::format("{} — {} open {}", label, open, open == 1 ? "card" : "cards");
  if (!columns.empty()) text += ": " + columns;
  return text + "\n";
}

Result<std::optional<std::string>> cardTableSection(App& app, const Context& context, const Project& project) {
  std::vector<const DockItem*> tables;
  for (const auto& item : project.Dock) {
    if (item.Name == "kanban_board" && item.Enabled && !item.URL.empty()) tables.push_back(&item);
  }
  if (tables.empty()) return std::optional<std::string>();
  std::string text;
  for (const DockItem* item : tables) {
    // With several tables, each is named by its title.
    std::string label = tables.size() == 1 || item->Title.empty() ? "Card table" : "Card table " + item->Title;
    CardTableDocument table;
    if (Status fetched = getAbsolute(app, context, item->URL, table); !fetched) {
      if (context.cancelled()) return fetched.error();
      text += fmt::format("{}: could not be read ({}).\n", label, quotedError(fetched.error()));
      continue;
    }
    text += renderCardTable(label, table);
  }
  return std::optional<std::string>(text);
}
