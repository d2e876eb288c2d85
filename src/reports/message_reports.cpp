/*
 * Gathers and renders a project's recent message-board posts and its timeline activity.
 * gatherMessages finds the enabled message boards in the dock, reads each board's newest posts,
 * several boards at once, and merges them in dock order, turning cut pages and failed boards into
 * shortfalls. renderMessages then sorts the merged posts newest first and trims them to the limit.
 * gatherActivity reads the timeline back to the window start from unixDaysAgo, keeping entries up
 * to the first one older than that start, and renderActivity prints at most `limit` of them. Only
 * the gather functions read Basecamp; the render functions only format.
 */
#include "reports/message_reports.h"

#include <fmt/format.h>

#include <algorithm>

#include "basecamp/api_client.h"
#include "basecamp/side_by_side.h"
#include "reports/local_time.h"
#include "reports/report_helpers.h"
#include "reports/shortfalls.h"
#include "reports/short_date.h"
#include "reports/strip_html.h"

namespace {

// Page caps handed to readPages: one for each message board, and one for the timeline.
constexpr std::int64_t kMessagePages = 5;
constexpr std::int64_t kTimelinePages = 5;
// How many message boards are read at once; a project rarely has more than a few.
constexpr std::size_t kBoardsSideBySide = 4;

// Reads one board's newest posts, at least `limit` of them when it has that many. Basecamp sends
// them newest first when asked, so the pages after those hold only older posts.
Status readBoard(BasecampClient& basecamp, const Context& context, const Project& project, const DockItem& item,
                 std::int64_t limit, MessagesRead& out) {
  // When the board document cannot be fetched, its status goes back to readBoards, which counts
  // this board as failed.
  MessageBoardDocument board;
  if (Status fetched = getAbsolute(basecamp, context, item.URL, board); !fetched) return fetched;
  // Prefers the messages address that the board document gives; when that is empty, one is built
  // from the project ID and the dock item ID.
  std::string address = board.MessagesURL.empty() ? messagesURL(basecamp, project.ID, item.ID) : board.MessagesURL;
  std::vector<Message> messages;
  // Asks for the newest posts first, so the first pages hold the newest posts. The callback
  // returns true once at least `limit` posts have been read so far.
  auto read = readPages<Message>(basecamp, context, withQuery(address, "sort=created_at&direction=desc"), messages,
                                 kMessagePages, [limit](const std::vector<Message>& so, const PagesRead&) {
                                   return static_cast<std::int64_t>(so.size()) >= limit;
                                 });
  if (!read) return read.error();
  // A cut read matters only when it left fewer than `limit` posts. With limit 10 and 12 posts
  // read, the unread older pages could not change what is shown, so no shortfall is noted.
  if (read.value().cut && static_cast<std::int64_t>(messages.size()) < limit) {
    std::string name = item.Title.empty() ? "the message board" : item.Title;
    out.shortfalls.pagesCut("the messages of " + name, read.value(), messages.size());
  }
  // Appends to `out` rather than replacing its posts.
  std::move(messages.begin(), messages.end(), std::back_inserter(out.messages));
  return {};
}

// Every enabled message board's newest posts, the boards read side by side and put together in
// the dock's order. Fails when no board could be read.
Result<MessagesRead> readBoards(BasecampClient& basecamp, const Context& context, const Project& project,
                                std::int64_t limit) {
  // Uses the same test as anyBoard: the name, the enabled flag and a non-empty URL. The pointers
  // point into project.Dock, which is not changed here.
  std::vector<const DockItem*> items;
  for (const auto& item : project.Dock) {
    if (item.Name == "message_board" && item.Enabled && !item.URL.empty()) items.push_back(&item);
  }
  // One result slot and one status per board, indexed like `items`; call i writes only slot i.
  std::vector<MessagesRead> found(items.size());
  std::vector<Status> statuses(items.size());
  // kBoardsSideBySide sets how many boards are read at once.
  sideBySide(items.size(), kBoardsSideBySide, [&](std::size_t i) {
    statuses[i] = readBoard(basecamp, context, project, *items[i], limit, found[i]);
  });
  MessagesRead out;
  PartsRead boards("the messages", "message boards");
  // Merges in dock order, whatever order the reads finished in. Each board gets an index in
  // `boards`, so a failure is named by its title, or "Message Board" when it has none.
  for (std::size_t i = 0; i < items.size(); ++i) {
    std::size_t index = boards.add();
    if (!statuses[i]) {
      boards.failed(index, items[i]->Title.empty() ? "Message Board" : items[i]->Title, statuses[i].error());
      continue;
    }
    std::move(found[i].messages.begin(), found[i].messages.end(), std::back_inserter(out.messages));
    out.shortfalls.add(found[i].shortfalls);
  }
  // Cancellation is checked after the merge, so a cancelled request reports "request cancelled"
  // ahead of any board error.
  if (context.cancelled()) return makeError("request cancelled");
  // When every board failed, the request fails with boards.firstError(). Otherwise the failed
  // boards become one shortfall and the posts that were read are kept.
  if (boards.allFailed()) return boards.firstError();
  out.shortfalls.partsFailed(boards);
  return out;
}

// Both gatherMessages and renderMessages use this, so a project without a readable board reads
// nothing and renders one line.
bool anyBoard(const Project& project) {
  return std::any_of(project.Dock.begin(), project.Dock.end(), [](const DockItem& item) {
    return item.Name == "message_board" && item.Enabled && !item.URL.empty();
  });
}

}  // namespace

Result<MessagesRead> gatherMessages(BasecampClient& basecamp, const Context& context, const Project& project,
                                    std::int64_t limit) {
  // Returns an empty read without making any request.
  if (!anyBoard(project)) return MessagesRead{};
  return readBoards(basecamp, context, project, limit);
}

// The timeline is newest first: the first entry older than the window's start ends the read, and
// so does the `limit`-th entry, since every later one is older.
Result<TimelineRead> gatherActivity(BasecampClient& basecamp, const Clock& clock, const Context& context,
                                    const Project& project, std::int64_t days, std::int64_t limit) {
  // The window starts at the same local clock time `days` calendar days back, for example 22:30
  // seven local days ago.
  const std::int64_t windowStart = unixDaysAgo(clock, days);
  // An entry whose CreatedAt does not parse is never counted as older, so it is kept and does not
  // end the read.
  auto older = [windowStart](const TimelineEntry& entry) {
    auto at = timestampSeconds(entry.CreatedAt);
    return at && *at < windowStart;
  };
  std::vector<TimelineEntry> entries;
  auto read = readPages<TimelineEntry>(
      basecamp, context, projectTimelineURL(basecamp, project.ID), entries, kTimelinePages,
      [&](const std::vector<TimelineEntry>& so, const PagesRead&) {
        // Stops once `limit` entries are in hand, or once any entry falls before the window, since
        // the timeline comes newest first.
        return static_cast<std::int64_t>(so.size()) >= limit || std::any_of(so.begin(), so.end(), older);
      });
  if (!read) return read.error();
  TimelineRead out;
  // Keeps entries up to the first older one, because everything after it is older still.
  for (auto& entry : entries) {
    if (older(entry)) break;
    out.entries.push_back(std::move(entry));
  }
  // The count passed to the shortfall is every entry read, including the ones before the window
  // that were dropped.
  if (read.value().cut && static_cast<std::int64_t>(out.entries.size()) < limit) {
    out.shortfalls.pagesCut("the project's timeline", read.value(), entries.size());
  }
  return out;
}

std::string renderMessages(const Project& project, const MessagesRead& read, std::int64_t limit) {
  if (!anyBoard(project)) return "No message board enabled for this project.";
  // Works on a copy, so the sort leaves `read` untouched. CreatedAt is compared as text. The sort
  // is stable, so posts with equal times keep their board order.
  std::vector<Message> messages = read.messages;
  std::stable_sort(messages.begin(), messages.end(),
                   [](const Message& a, const Message& b) { return a.CreatedAt > b.CreatedAt; });
  // limitedCount gives 0 for a zero or negative limit, which leaves only the header and "No
  // messages found."
  messages.resize(limitedCount(messages.size(), limit));
  std::string text = fmt::format("{} — recent messages\n", project.Name);
  for (const auto& message : messages) {
    text += fmt::format("- {} — {} — {}\n  {}\n", message.Subject, message.Creator.Name, shortDate(message.CreatedAt),
                        message.AppURL);
  }
  if (messages.empty()) text += "No messages found.\n";
  return text + read.shortfalls.text();
}

std::string renderActivity(const Project& project, const TimelineRead& read, std::int64_t days, std::int64_t limit) {
  std::string text = fmt::format("{} — activity from last {} days\n", project.Name, days);
  std::size_t shown = limitedCount(read.entries.size(), limit);
  for (std::size_t i = 0; i < shown; ++i) {
    const TimelineEntry& entry = read.entries[i];
    // Falls back to the title when there is no excerpt. stripHTML turns the excerpt or title into
    // plain text.
    const std::string& summary = entry.SummaryExcerpt.empty() ? entry.Title : entry.SummaryExcerpt;
    text += fmt::format("- {} — {} — {}\n", stripHTML(summary), entry.Creator.Name, shortDate(entry.CreatedAt));
    if (!entry.AppURL.empty()) text += fmt::format("  {}\n", entry.AppURL);
  }
  // Tests `shown` rather than the entries, so a non-positive limit also prints the empty note.
  if (shown == 0) text += "No recent activity found.\n";
  return text + read.shortfalls.text();
}
