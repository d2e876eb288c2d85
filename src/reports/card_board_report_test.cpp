/*
 * Checks renderCardBoard against exact text, using CardBoardRead values built by hand so no client
 * is involved. The builders make columns, cards and a board whose three columns (counts 1, 3 and
 * 0, the last a done column) give every row the same header. Each row then changes which columns
 * are shown, whether steps were read, and the limit. A second test covers a project without a card
 * table, a further table left out, and a shortfall line.
 */
#include "reports/card_board_report.h"

#include <gtest/gtest.h>

#include "reports/report_records_test.h"

namespace {

// The first field is fixed at 1 and the last is left empty; only the title, type and count reach
// the rendered text.
CardTableColumn column(std::string title, std::string type, std::int64_t count) {
  return {1, std::move(title), std::move(type), count, ""};
}

// The link is built from the title, so each expected second line can be written from the title
// alone. Every step has the same title and differs only in its done flag.
Card card(std::string title, std::string due, std::vector<std::string> assignees = {},
          const std::vector<bool>& steps = {}) {
  Card c;
  c.Title = std::move(title);
  c.DueOn = std::move(due);
  c.AppURL = "https://app/c/" + c.Title;
  for (auto& name : assignees) c.Assignees.push_back({std::move(name), ""});
  for (bool done : steps) c.Steps.push_back({"step", done, "", {}});
  return c;
}

// These columns always add up to 4 cards in 3 columns, which is why every row shares one header;
// only `shown` and `stepsRead` change.
CardBoardRead board(std::vector<ColumnCards> shown, bool stepsRead) {
  CardBoardRead read;
  read.hasTable = true;
  read.title = "Card Table";
  read.appURL = "https://app/ct";
  read.columns = {column("Triage", "Kanban::Triage", 1), column("Doing", "Kanban::Column", 3),
                  column("Done", "Kanban::DoneColumn", 0)};
  read.shown = std::move(shown);
  read.stepsRead = stepsRead;
  return read;
}

TEST(RenderCardBoard, Table) {
  const std::string header = "Apollo — Card Table — 4 cards in 3 columns: Triage 1, Doing 3, Done 0\n  https://app/ct\n";
  const ColumnCards triage{column("Triage", "Kanban::Triage", 1), {card("Idea", "")}};
  const ColumnCards doing{column("Doing", "Kanban::Column", 3),
                          {card("Footer", "2026-03-20", {"Ann", "Bob"}, {true, false}), card("Logo", ""), card("Menu", "")}};
  const ColumnCards done{column("Done", "Kanban::DoneColumn", 0), {}};
  const ColumnCards unread{column("Doing", "Kanban::Column", 3), {}, true};
  struct Row {
    const char* name;
    CardBoardRead read;
    std::int64_t limit;
    std::string text;
  };
  // In the first row steps are not read, yet the card that carries steps still shows "1/2 done"
  // and cards without steps print nothing. In the second, with steps read, a step-less card says
  // "no steps", and a limit of 2 out of 3 cards adds "the first 2 shown". An unread column prints
  // "not read" and no card lines.
  const Row rows[] = {
      {"every column, steps where the list has them",
       board({triage, doing, done}, false), 25,
       header + "Triage — 1 card\n- Idea — due no due date\n  https://app/c/Idea\n"
                "Doing — 3 cards\n- Footer — due 2026-03-20 — Ann, Bob — steps 1/2 done\n  https://app/c/Footer\n"
                "- Logo — due no due date\n  https://app/c/Logo\n- Menu — due no due date\n  https://app/c/Menu\n"
                "Done — 0 cards (done)\nNo cards found.\n"},
      {"one column, its steps read, cut by the limit",
       board({doing}, true), 2,
       header + "Doing — 3 cards, the first 2 shown\n"
                "- Footer — due 2026-03-20 — Ann, Bob — steps 1/2 done\n  https://app/c/Footer\n"
                "- Logo — due no due date — no steps\n  https://app/c/Logo\n"},
      {"a column not read", board({triage, unread}, false), 25,
       header + "Triage — 1 card\n- Idea — due no due date\n  https://app/c/Idea\nDoing — 3 cards, not read\n"},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(renderCardBoard(report_records::project(), row.read, row.limit), row.text) << row.name;
  }
}

TEST(RenderCardBoard, WithoutATableOrWithMore) {
  // A default CardBoardRead has hasTable false, so only the one-line notice is rendered.
  EXPECT_EQ(renderCardBoard(report_records::project(), CardBoardRead{}, 25), "Apollo has no card table.\n");
  // With no shown columns, only the header follows, then the note about the other table and the
  // shortfall prefixed "Incomplete: ".
  CardBoardRead read = board({}, false);
  read.otherTables = 1;
  read.shortfalls.note("the cards of 1 of 3 columns could not be read (Doing: Basecamp 500).");
  EXPECT_EQ(renderCardBoard(report_records::project(), read, 25),
            "Apollo — Card Table — 4 cards in 3 columns: Triage 1, Doing 3, Done 0\n  https://app/ct\n"
            "This project has 1 more card table, not shown.\n"
            "Incomplete: the cards of 1 of 3 columns could not be read (Doing: Basecamp 500).\n");
}

}  // namespace
