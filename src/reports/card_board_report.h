#pragma once
// A project's card table read card by card: its columns with their card counts, and the cards of
// every column or of one, each with its due date, assignees and steps. (The status snapshot's
// one-line summary of a card table is card_table_report.h.)

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "basecamp/api_client.h"
#include "basecamp/item_records.h"
#include "basecamp/records.h"
#include "platform/context.h"
#include "platform/result.h"
#include "reports/shortfalls.h"

// At most this many pages of one column's cards are read (295 cards).
inline constexpr std::int64_t kColumnPages = 5;

struct ColumnCards {
  CardTableColumn column;
  std::vector<Card> cards;  // at least the first `limit`, when the column has them
  bool unread = false;      // the cards could not be read (a shortfall says why)
};

struct CardBoardRead {
  bool hasTable = false;  // whether the project has an enabled card table
  std::string title;
  std::string appURL;
  std::vector<CardTableColumn> columns;  // every column, in order
  std::vector<ColumnCards> shown;        // the columns whose cards were read
  bool stepsRead = false;                // each shown card's steps were asked for
  std::size_t otherTables = 0;           // further enabled card tables, not read
  Shortfalls shortfalls;
};

// The first enabled card table of the project's dock and the first `limit` cards of every column,
// or only of the column titled `column` (compared without regard to letter case and surrounding
// blanks), whose cards' steps are then read too, from each card's own document. Columns are read
// side by side, and so are the cards. Fails when the table, or every column, cannot be read, and
// for a column the table does not have, naming the columns it has.
Result<CardBoardRead> gatherCardBoard(BasecampClient& basecamp, const Context& context, const Project& project,
                                      std::string_view column, std::int64_t limit);

// A header with the table's columns and their counts, then per column shown its cards, two lines
// each, at most `limit` of them. A project without a card table is said in one line. Pure.
std::string renderCardBoard(const Project& project, const CardBoardRead& read, std::int64_t limit);
