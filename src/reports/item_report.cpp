/*
 * Reads one item with its comments and renders them as a plain-text report. gatherItem fetches the
 * item's document and its comment pages side by side; it fails only when the item itself or the
 * whole call fails, and turns comment trouble into shortfalls. renderItem writes a title line and
 * link, then detail lines chosen by the item's Type (where it lives, its state, times, steps and
 * creator). It then writes the body as plain text, the comments and the shortfalls, in that order.
 */
#include "reports/item_report.h"

#include <fmt/format.h>

#include <algorithm>

#include "basecamp/side_by_side.h"
#include "reports/recording_kinds.h"
#include "reports/report_helpers.h"
#include "reports/short_date.h"
#include "reports/strip_html.h"

namespace {

// "2026-03-20 14:30" in the time's own offset, as shortDate keeps a date.
std::string dateAndTime(const std::string& timestamp) {
  // A timestamp that timestampSeconds rejects is returned unchanged. Otherwise characters 0–9 and
  // 11–15 are kept, so "2026-03-20T18:00:00.000-05:00" gives "2026-03-20 18:00".
  if (!timestampSeconds(timestamp)) return timestamp;
  return timestamp.substr(0, 10) + " " + timestamp.substr(11, 5);
}

std::string whereLine(const ItemDocument& item) {
  // Falls back to the numeric project id when the name is empty. The parent title is called a list
  // for to-dos and a column for cards, and is left out for other types or when it is empty.
  std::string line = item.Bucket.Name.empty() ? fmt::format("Project: {}", item.Bucket.ID)
                                                : fmt::format("Project: {}", item.Bucket.Name);
  if (item.Type == "Todo" && !item.Parent.Title.empty()) line += fmt::format(" — list {}", foldSpace(item.Parent.Title));
  if (item.Type == "Kanban::Card" && !item.Parent.Title.empty()) {
    line += fmt::format(" — column {}", foldSpace(item.Parent.Title));
  }
  return line + "\n";
}

// Done or not, when due, who does it: for to-dos and cards.
std::string stateLine(const ItemDocument& item) {
  std::string line = item.Completed ? "Completed" : "Open";
  if (!item.StartsOn.empty()) line += " — starts " + item.StartsOn;
  // The due part is always written, even without a date, while the start and the assignees appear
  // only when set.
  line += fmt::format(" — due {}", item.DueOn.empty() ? "no due date" : item.DueOn);
  if (!item.Assignees.empty()) line += fmt::format(" — assigned to {}", assigneeNames(item.Assignees));
  return line + "\n";
}

std::string whenLines(const ItemDocument& item) {
  std::string line = item.AllDay ? shortDate(item.StartsAt) : dateAndTime(item.StartsAt);
  std::string end = item.AllDay ? shortDate(item.EndsAt) : dateAndTime(item.EndsAt);
  // The end is added only when present and different from the start as rendered. An all-day entry
  // that starts and ends on the same date therefore shows one date, while a timed entry ending the
  // same day still shows both times.
  if (!end.empty() && end != line) line += fmt::format(" to {}", end);
  if (item.AllDay) line += " (all day)";
  std::string text = fmt::format("When: {}\n", line);
  if (!item.Participants.empty()) text += fmt::format("With: {}\n", assigneeNames(item.Participants));
  return text;
}

std::string stepLines(const std::vector<CardStep>& steps) {
  // One done step out of two gives "Steps: 1/2 done", followed by one line per step, marked "[x]"
  // when done.
  auto done = std::count_if(steps.begin(), steps.end(), [](const CardStep& step) { return step.Completed; });
  std::string text = fmt::format("Steps: {}/{} done\n", done, steps.size());
  for (const auto& step : steps) {
    text += fmt::format("  [{}] {}", step.Completed ? "x" : " ", foldSpace(step.Title));
    if (!step.DueOn.empty()) text += " — due " + step.DueOn;
    if (!step.Assignees.empty()) text += fmt::format(" — {}", assigneeNames(step.Assignees));
    text += "\n";
  }
  return text;
}

std::string detailLines(const ItemDocument& item) {
  std::string text = whereLine(item);
  // Types not matched here, such as a message, get only the project line, steps if they have any,
  // and the creator line.
  if (item.Type == "Todo" || item.Type == "Kanban::Card") text += stateLine(item);
  if (item.Type == "Schedule::Entry") text += whenLines(item);
  if (!item.Steps.empty()) text += stepLines(item.Steps);
  // The creator line is skipped when the creator has no name.
  if (!item.Creator.Name.empty()) text += fmt::format("Created by {} on {}\n", item.Creator.Name, shortDate(item.CreatedAt));
  return text;
}

// The last `limit` comments, newest last.
std::string commentLines(const std::vector<Comment>& comments, std::int64_t limit) {
  std::vector<const Comment*> ordered;
  for (const auto& comment : comments) ordered.push_back(&comment);
  // Sorting pointers orders the comments without copying them. CreatedAt is compared as a string,
  // and stable_sort keeps comments with equal stamps in their read order.
  std::stable_sort(ordered.begin(), ordered.end(),
                   [](const Comment* a, const Comment* b) { return a->CreatedAt < b->CreatedAt; });
  const std::size_t shown = limitedCount(ordered.size(), limit);
  // When none are shown, the header gives the total without "newest last", and "No comments
  // found." follows the empty list.
  std::string text = shown == 0                ? fmt::format("Comments ({}):\n", ordered.size())
                     : shown == ordered.size() ? fmt::format("Comments ({}), newest last:\n", shown)
                                               : fmt::format("Comments (the last {} of {}), newest last:\n", shown,
                                                             ordered.size());
  // Starting at size − shown keeps the newest. With 2 comments and a limit of 1, the loop starts
  // at index 1, the later one, under the header "the last 1 of 2".
  for (std::size_t i = ordered.size() - shown; i < ordered.size(); ++i) {
    const Comment& comment = *ordered[i];
    text += fmt::format("- {} — {}\n  {}\n", comment.Creator.Name, shortDate(comment.CreatedAt), stripHTML(comment.Content));
  }
  if (shown == 0) text += "No comments found.\n";
  return text;
}

}  // namespace

Result<ItemRead> gatherItem(BasecampClient& basecamp, const Context& context, const ItemAddress& address) {
  ItemRead read;
  Status item;
  Result<PagesRead> comments = PagesRead{};
  // Part 0 reads the document into read.item and part 1 reads the comment pages into
  // read.comments; each part writes only its own variables.
  sideBySide(2, 2, [&](std::size_t part) {
    if (part == 0) {
      item = getAbsolute(basecamp, context, itemURL(basecamp, address), read.item);
    } else {
      comments = readPages(basecamp, context, itemCommentsURL(basecamp, address), read.comments, kCommentPages);
    }
  });
  // Cancellation is checked before either result, so a cancelled call reports that instead of
  // whichever part's error it caused.
  if (context.cancelled()) return makeError("request cancelled");
  // Only the item's failure fails the report. Comments that could not be read become a note, and a
  // read cut at kCommentPages becomes a pages-cut shortfall over the comments kept.
  if (!item) return item.error();
  if (!comments) {
    read.shortfalls.note(fmt::format("the comments could not be read ({}).", quotedError(comments.error())));
  } else if (comments.value().cut) {
    read.shortfalls.pagesCut("the comments", comments.value(), read.comments.size());
  }
  return read;
}

std::string renderItem(const ItemRead& read, std::int64_t limit) {
  const ItemDocument& item = read.item;
  std::string title = foldSpace(item.Title);
  std::string text = fmt::format("{} — {}", kindLabel(item.Type), title.empty() ? "(untitled)" : title);
  // An "active" or empty status adds nothing; any other, such as "archived", is shown in
  // parentheses.
  if (!item.Status.empty() && item.Status != "active") text += fmt::format(" ({})", item.Status);
  text += fmt::format("\n  {}\n", item.AppURL);
  text += detailLines(item);
  // A to-do's and a schedule entry's text is their description; a to-do's content is its title.
  const bool described = item.Type == "Todo" || item.Type == "Schedule::Entry";
  // Other types' text is their content. HTML is stripped, and an empty body adds no blank section.
  std::string body = stripHTML(described ? item.Description : item.Content);
  if (!body.empty()) text += fmt::format("\n{}\n", body);
  text += fmt::format("\n{}", commentLines(read.comments, limit));
  // The shortfall text comes last, after the comments.
  return text + read.shortfalls.text();
}
