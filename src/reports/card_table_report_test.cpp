/*
 * Checks the card-table summary lines: how open cards are counted across column types, the
 * singular and empty cases, and how renderCardTables labels several tables and reports one that
 * failed.
 */
#include "reports/card_table_report.h"

#include <gtest/gtest.h>

namespace {

// Only the title, type and count are set; the rest of the column keeps its defaults.
CardColumn column(const char* title, const char* type, std::int64_t cards) {
  CardColumn c;
  c.Title = title;
  c.Type = type;
  c.CardsCount = cards;
  return c;
}

TEST(RenderCardTable, DoneColumnsAreNamedButNotCountedAsOpen) {
  CardTableDocument table;
  table.Lists = {column("Triage", "Kanban::Triage", 3), column("Not now", "Kanban::NotNowColumn", 1),
                 column("Doing", "Kanban::Column", 5), column("Done", "Kanban::DoneColumn", 40)};
  // 3 + 1 + 5 = 9, so a "not now" column counts as open and only the done column's 40 are left
  // out.
  EXPECT_EQ(renderCardTable("Card table", table),
            "Card table — 9 open cards: Triage 3, Not now 1, Doing 5, Done 40 (done)\n");
}

TEST(RenderCardTable, OneCardAndNoColumns) {
  CardTableDocument one;
  one.Lists = {column("Doing", "Kanban::Column", 1)};
  EXPECT_EQ(renderCardTable("Card table", one), "Card table — 1 open card: Doing 1\n");
  EXPECT_EQ(renderCardTable("Card table", CardTableDocument{}), "Card table — 0 open cards\n");
}

TEST(RenderCardTables, Table) {
  CardTableDocument doing;
  doing.Lists = {column("Doing", "Kanban::Column", 2)};
  const Error refused = makeError("Basecamp 500 Internal Server Error: busy");
  struct Row {
    const char* name;
    std::vector<CardTableRead> tables;
    std::optional<std::string> text;
  };
  // Each CardTableRead's Result is built from either a document or an Error. The third table has
  // an empty title, so it falls back to the plain label even when there are several tables.
  const Row rows[] = {
      {"no card table", {}, std::nullopt},
      {"one table is not named by its title", {{"Ops", doing}}, "Card table — 2 open cards: Doing 2\n"},
      {"several tables are, and one that failed says so",
       {{"Ops", doing}, {"Sales", refused}, {"", doing}},
       "Card table Ops — 2 open cards: Doing 2\n"
       "Card table Sales: could not be read (Basecamp 500 Internal Server Error: busy).\n"
       "Card table — 2 open cards: Doing 2\n"},
  };
  for (const auto& row : rows) EXPECT_EQ(renderCardTables(row.tables), row.text) << row.name;
}

}  // namespace
