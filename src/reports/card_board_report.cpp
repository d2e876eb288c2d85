/*
 * Reads a project's card table and renders it as text. Gathering finds the project's enabled card
 * tables, fetches the first one's columns, keeps every column or only those matching a requested
 * title, then reads each kept column's first `limit` cards in parallel; when a column is named it
 * also fetches each shown card's own document for its steps. Columns or cards that fail to read
 * are recorded as shortfalls and reported after the table; only a failure to read any requested
 * column fails the whole read. Rendering works only from the gathered CardBoardRead.
 */
#include "reports/card_board_report.h"

#include <fmt/format.h>

#include <algorithm>

#include "basecamp/item_addresses.h"
#include "basecamp/side_by_side.h"
#include "platform/quote.h"
#include "platform/unicode.h"
#include "reports/report_helpers.h"
#include "reports/strip_html.h"

namespace {

// Reads at once; how many requests really go at once is bounded by the client.
constexpr std::size_t kReadWidth = 4;

// Card tables are enabled dock items named "kanban_board" that have an address, kept in dock
// order; only the first is read and the rest are counted.
std::vector<const DockItem*> cardTables(const Project& project) {
  std::vector<const DockItem*> tables;
  for (const auto& item : project.Dock) {
    if (item.Name == "kanban_board" && item.Enabled && !item.URL.empty()) tables.push_back(&item);
  }
  return tables;
}

std::string columnTitles(const std::vector<CardTableColumn>& columns) {
  std::string text;
  for (const auto& column : columns) {
    if (!text.empty()) text += ", ";
    text += quote(column.Title);
  }
  return text;
}

// An empty `wanted` keeps every column; otherwise each title, trimmed, is compared with equalFold,
// so several columns with the same title are all kept. No match fails with the table's column
// titles and reads no cards.
Result<std::vector<ColumnCards>> chosenColumns(const CardBoardRead& read, std::string_view wanted) {
  std::vector<ColumnCards> chosen;
  for (const auto& column : read.columns) {
    if (wanted.empty() || equalFold(trimSpace(column.Title), wanted)) chosen.push_back({column, {}});
  }
  if (chosen.empty() && !wanted.empty()) {
    return makeError(fmt::format("the card table {} has no column {}; its columns are {}", quote(read.title),
                                 quote(wanted), columnTitles(read.columns)));
  }
  return chosen;
}

// The first `limit` cards of each column, side by side; an empty column costs no request.
Status readColumns(BasecampClient& basecamp, const Context& context, const Project& project, std::int64_t limit,
                   CardBoardRead& read) {
  // Every slot starts as a successful empty read, so columns skipped for having no cards still
  // hold a value; each task writes only its own slot and its own column's cards.
  std::vector<Result<PagesRead>> pages(read.shown.size(), PagesRead{});
  sideBySide(read.shown.size(), kReadWidth, [&](std::size_t i) {
    ColumnCards& shown = read.shown[i];
    if (shown.column.CardsCount == 0) return;
    // The column's own cards address is used when given; otherwise one is built from the project
    // and column IDs.
    std::string address = shown.column.CardsURL.empty() ? columnCardsURL(basecamp, project.ID, shown.column.ID)
                                                         : shown.column.CardsURL;
    // The predicate stops paging once at least `limit` cards are in hand; with a limit of 5 and 12
    // cards, reading stops at the first page that brings the count to 5 or more.
    pages[i] = readPages<Card>(basecamp, context, address, shown.cards, kColumnPages,
                               [limit](const std::vector<Card>& so, const PagesRead&) {
                                 return static_cast<std::int64_t>(so.size()) >= limit;
                               });
  });
  // A cancellation during the parallel reads fails the whole read rather than returning partial
  // columns.
  if (context.cancelled()) return makeError("request cancelled");
  PartsRead columns("the cards", "columns");
  for (std::size_t i = 0; i < pages.size(); ++i) {
    ColumnCards& shown = read.shown[i];
    // Skipped columns are not added as parts, so a table whose requested columns all failed counts
    // as failed even when empty columns were left out.
    if (shown.column.CardsCount == 0) continue;  // not asked for
    std::size_t index = columns.add();
    if (!pages[i]) {
      // The unread flag makes the column render as "not read" rather than as having no cards.
      shown.unread = true;
      columns.failed(index, shown.column.Title, pages[i].error());
    } else if (pages[i].value().cut && static_cast<std::int64_t>(shown.cards.size()) < limit) {
      read.shortfalls.pagesCut(fmt::format("the cards of {}", quote(shown.column.Title)), pages[i].value(),
                               shown.cards.size());
    }
  }
  if (columns.allFailed()) return columns.firstError();
  read.shortfalls.partsFailed(columns);
  return {};
}

// Every shown card's own document, for its steps, which a column's list leaves out.
Status readSteps(BasecampClient& basecamp, const Context& context, const Project& project, std::int64_t limit,
                 CardBoardRead& read) {
  // Only the first `limit` cards of each column are fetched, the same ones rendering shows; the
  // pointers stay valid because no card vector changes size during the reads.
  std::vector<Card*> cards;
  for (auto& shown : read.shown) {
    for (std::size_t i = 0; i < limitedCount(shown.cards.size(), limit); ++i) cards.push_back(&shown.cards[i]);
  }
  std::vector<Status> fetched(cards.size());
  sideBySide(cards.size(), kReadWidth, [&](std::size_t i) {
    Card document;
    std::string address = cards[i]->URL.empty() ? cardURL(basecamp, project.ID, cards[i]->ID) : cards[i]->URL;
    fetched[i] = getAbsolute(basecamp, context, address, document);
    // Steps are replaced only on success, so a card whose fetch failed keeps whatever its column
    // listing gave.
    if (fetched[i]) cards[i]->Steps = std::move(document.Steps);
  });
  if (context.cancelled()) return makeError("request cancelled");
  PartsRead steps("the steps", "cards");
  for (std::size_t i = 0; i < cards.size(); ++i) {
    std::size_t index = steps.add();
    // A failed card is named in the shortfalls but never fails the whole read, unlike the columns.
    if (!fetched[i]) steps.failed(index, foldSpace(cards[i]->Title), fetched[i].error());
  }
  read.shortfalls.partsFailed(steps);
  // Marks that steps were read, so a card with none renders "no steps" instead of saying nothing.
  read.stepsRead = true;
  return {};
}

std::string cardLines(const Card& card, bool stepsRead) {
  // An empty due date shows as "due no due date".
  std::string line = fmt::format("- {} — due {}", foldSpace(card.Title), card.DueOn.empty() ? "no due date" : card.DueOn);
  if (!card.Assignees.empty()) line += fmt::format(" — {}", assigneeNames(card.Assignees));
  if (!card.Steps.empty()) {
    auto done = std::count_if(card.Steps.begin(), card.Steps.end(), [](const CardStep& s) { return s.Completed; });
    // Counts completed steps: three steps with one completed gives " — steps 1/3 done".
    line += fmt::format(" — steps {}/{} done", done, card.Steps.size());
  } else if (stepsRead) {
    line += " — no steps";
  }
  if (card.Completed) line += " — completed";
  return line + fmt::format("\n  {}\n", card.AppURL);
}

std::string columnSection(const ColumnCards& shown, bool stepsRead, std::int64_t limit) {
  // Columns of type "Kanban::DoneColumn" are marked "(done)" after their card count.
  const bool done = shown.column.Type == "Kanban::DoneColumn";
  const std::size_t count = limitedCount(shown.cards.size(), limit);
  std::string text = fmt::format("{} — {} {}{}", foldSpace(shown.column.Title), shown.column.CardsCount,
                                 shown.column.CardsCount == 1 ? "card" : "cards", done ? " (done)" : "");
  if (shown.unread) return text + ", not read\n";
  // The card count is Basecamp's own, so a column of 12 with a limit of 5 reads ", the first 5
  // shown"; this also appears when paging stopped early.
  if (static_cast<std::int64_t>(count) < shown.column.CardsCount) text += fmt::format(", the first {} shown", count);
  text += "\n";
  for (std::size_t i = 0; i < count; ++i) text += cardLines(shown.cards[i], stepsRead);
  // A limit of 0 also leads here, even for a column that has cards.
  if (count == 0) text += "No cards found.\n";
  return text;
}

// Totals come from each column's own card count, not from the cards read, and cover every column
// even when only one is shown.
std::string header(const Project& project, const CardBoardRead& read) {
  std::int64_t total = 0;
  std::string columns;
  for (const auto& column : read.columns) {
    total += column.CardsCount;
    columns += fmt::format("{}{} {}", columns.empty() ? "" : ", ", foldSpace(column.Title), column.CardsCount);
  }
  std::string text = fmt::format("{} — {} — {} {} in {} {}", project.Name, read.title.empty() ? "Card Table" : read.title,
                                 total, total == 1 ? "card" : "cards", read.columns.size(),
                                 read.columns.size() == 1 ? "column" : "columns");
  if (!columns.empty()) text += fmt::format(": {}", columns);
  return text + fmt::format("\n  {}\n", read.appURL);
}

}  // namespace

Result<CardBoardRead> gatherCardBoard(BasecampClient& basecamp, const Context& context, const Project& project,
                                      std::string_view column, std::int64_t limit) {
  // Trimming first means a column named with stray spaces matches the trimmed titles.
  column = trimSpace(column);  // a blank column asks for every column
  CardBoardRead read;
  auto tables = cardTables(project);
  // A project without a card table is not an error: the read comes back with hasTable false and
  // renders a one-line notice.
  if (tables.empty()) return read;
  read.hasTable = true;
  read.otherTables = tables.size() - 1;
  CardTableColumns table;
  // Only the first table is fetched; a failure here fails the whole read, since there are no
  // columns to show without it.
  if (Status fetched = getAbsolute(basecamp, context, tables.front()->URL, table); !fetched) return fetched.error();
  // The table's own title and address are preferred, falling back to the dock item's when empty.
  read.title = table.Title.empty() ? tables.front()->Title : table.Title;
  read.appURL = table.AppURL.empty() ? tables.front()->AppURL : table.AppURL;
  read.columns = std::move(table.Lists);
  auto chosen = chosenColumns(read, column);
  if (!chosen) return chosen.error();
  read.shown = std::move(chosen.value());
  if (Status columns = readColumns(basecamp, context, project, limit, read); !columns) return columns.error();
  // Steps cost one request per shown card, and are read only when a column was named.
  if (!column.empty()) {
    if (Status steps = readSteps(basecamp, context, project, limit, read); !steps) return steps.error();
  }
  return read;
}

std::string renderCardBoard(const Project& project, const CardBoardRead& read, std::int64_t limit) {
  if (!read.hasTable) return fmt::format("{} has no card table.\n", project.Name);
  std::string text = header(project, read);
  for (const auto& shown : read.shown) text += columnSection(shown, read.stepsRead, limit);
  // Tables after the first are mentioned by count only, with "table" or "tables" matching that
  // count.
  if (read.otherTables > 0) {
    text += fmt::format("This project has {} more card {}, not shown.\n", read.otherTables,
                        read.otherTables == 1 ? "table" : "tables");
  }
  // Shortfalls from reading columns and steps follow the table, so what could not be read is
  // reported after the cards that were read.
  return text + read.shortfalls.text();
}
