/*
 * Reads a project's card tables and renders each as one summary line. gatherCardTables fetches the
 * document of each enabled card-table entry in the dock and keeps any error with its table.
 * renderCardTables labels each table and turns each document into a line through renderCardTable.
 */
#include "reports/card_table_report.h"

#include <fmt/format.h>

#include <vector>

#include "basecamp/api_client.h"
#include "reports/shortfalls.h"

std::string renderCardTable(const std::string& label, const CardTableDocument& table) {
  std::int64_t open = 0;
  std::string columns;
  for (const auto& column : table.Lists) {
    // Done columns are still listed, marked "(done)", but their cards stay out of the open total:
    // Triage 3, Doing 5, Done 12 gives 8 open.
    const bool done = column.Type == "Kanban::DoneColumn";
    if (!done) open += column.CardsCount;
    if (!columns.empty()) columns += ", ";
    columns += fmt::format("{} {}{}", column.Title, column.CardsCount, done ? " (done)" : "");
  }
  // Only an open total of exactly 1 takes the singular; a table with no columns ends after the
  // count, with no colon.
  std::string text = fmt::format("{} — {} open {}", label, open, open == 1 ? "card" : "cards");
  if (!columns.empty()) text += ": " + columns;
  return text + "\n";
}

Result<std::vector<CardTableRead>> gatherCardTables(BasecampClient& basecamp, const Context& context,
                                                    const Project& project) {
  std::vector<CardTableRead> tables;
  for (const auto& item : project.Dock) {
    // Other kinds of dock entry, disabled ones and ones without a URL are skipped, so a project
    // without card tables yields an empty list.
    if (item.Name != "kanban_board" || !item.Enabled || item.URL.empty()) continue;
    CardTableDocument table;
    Status fetched = getAbsolute(basecamp, context, item.URL, table);
    // A failed read aborts the whole call only when the context was cancelled; any other failure
    // is kept as that table's error and the loop goes on.
    if (!fetched && context.cancelled()) return fetched.error();
    tables.push_back({item.Title, fetched ? Result<CardTableDocument>(std::move(table)) : fetched.error()});
  }
  return tables;
}

std::optional<std::string> renderCardTables(const std::vector<CardTableRead>& tables) {
  if (tables.empty()) return std::nullopt;
  std::string text;
  for (const auto& read : tables) {
    // With several tables, each is named by its title.
    std::string label = tables.size() == 1 || read.title.empty() ? "Card table" : "Card table " + read.title;
    // A table that could not be read gets a line with its quoted error instead of counts.
    if (!read.table) {
      text += fmt::format("{}: could not be read ({}).\n", label, quotedError(read.table.error()));
      continue;
    }
    text += renderCardTable(label, read.table.value());
  }
  return text;
}
