#include "reports/card_table_report.h"

#include <gtest/gtest.h>

namespace {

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
  EXPECT_EQ(renderCardTable("Card table", table),
            "Card table — 9 open cards: Triage 3, Not now 1, Doing 5, Done 40 (done)\n");
}

TEST(RenderCardTable, OneCardAndNoColumns) {
  CardTableDocument one;
  one.Lists = {column("Doing", "Kanban::Column", 1)};
  EXPECT_EQ(renderCardTable("Card table", one), "Card table — 1 open card: Doing 1\n");
  EXPECT_EQ(renderCardTable("Card table", CardTableDocument{}), "Card table — 0 open cards\n");
}

}  // namespace
