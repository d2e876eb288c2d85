#include "reports/message_reports.h"

#include <fmt/format.h>

#include <algorithm>

#include "basecamp/api_client.h"
#include "reports/local_time.h"
#include "reports/project_reports.h"
#include "reports/report_helpers.h"
#include "reports/short_date.h"
#include "reports/strip_html.h"

namespace {

constexpr std::int64_t kMessagePages = 5;
constexpr std::int64_t kEventPages = 5;

std::string messagesAddress(App& app, const Project& project, const MessageBoardDocument& board) {
  if (!board.MessagesURL.empty()) return board.MessagesURL;
  return messagesURL(app, project.ID, findDockItem(project, "message_board", false)->ID);
}

}  // namespace

Result<std::string> toolMessages(App& app, const Context& context, std::int64_t projectID, std::int64_t limit) {
  auto project = getProject(app, context, projectID);
  if (!project) return project.error();
  const DockItem* boardItem = findDockItem(project.value(), "message_board", true);
  if (boardItem == nullptr || boardItem->URL.empty()) {
    return std::string("No message board enabled for this project.");
  }
  MessageBoardDocument board;
  if (Status fetched = getAbsolute(app, context, boardItem->URL, board); !fetched) return fetched.error();
  std::vector<Message> messages;
  if (Status fetched = getAllAbsolute(app, context, messagesAddress(app, project.value(), board), messages,
                                      kMessagePages);
      !fetched) {
    return fetched.error();
  }
  std::stable_sort(messages.begin(), messages.end(),
                   [](const Message& a, const Message& b) { return a.CreatedAt > b.CreatedAt; });
  messages.resize(limitedCount(messages.size(), limit));
  std::string text = fmt::format("{} — recent messages\n", project.value().Name);
  for (const auto& message : messages) {
    text += fmt::format("- {} — {} — {}\n  {}\n", message.Subject, message.Creator.Name, shortDate(message.CreatedAt),
                        message.AppURL);
  }
  if (messages.empty()) text += "No messages found.\n";
  return text;
}

Result<std::string> toolActivity(App& app, const Context& context, std::int64_t projectID, std::int64_t days,
                                 std::int64_t limit) {
  auto project = getProject(app, context, projectID);
  if (!project) return project.error();
  std::string since = utcDaysAgo(*app.clock, days);
  std::vector<Event> events;
  if (Status fetched = getAllAbsolute(app, context, projectEventsURL(app, projectID, since), events, kEventPages);
      !fetched) {
    return fetched.error();
  }
  events.resize(limitedCount(events.size(), limit));
  std::string text = fmt::format("{} — activity from last {} days\n", project.value().Name, days);
  for (const auto& event : events) {
    const std::string& summary = event.Summary.empty() ? event.Recording.Title : event.Summary;
    text += fmt::format("- {} — {} — {}\n", stripHTML(summary), event.Creator.Name, shortDate(event.CreatedAt));
    if (!event.AppURL.empty()) text += fmt::format("  {}\n", event.AppURL);
  }
  if (events.empty()) text += "No recent activity found.\n";
  return text;
}
