#include "basecamp/addresses.h"

#include <fmt/format.h>

#include "connection/token_state.h"
#include "platform/query.h"

std::string accountURL(const App& app, std::string_view path) {
  return fmt::format("{}/{}{}", app.cfg.APIOrigin, accountID(app), path);
}

std::string projectsURL(const App& app) { return accountURL(app, "/projects.json"); }

std::string projectURL(const App& app, std::int64_t projectID) {
  return accountURL(app, fmt::format("/projects/{}.json", projectID));
}

std::string projectsURL(const App& app, std::string_view status) {
  return accountURL(app, fmt::format("/projects.json?status={}", escapeQueryComponent(status)));
}

std::string projectTimelineURL(const App& app, std::int64_t projectID) {
  return accountURL(app, fmt::format("/projects/{}/timeline.json", projectID));
}

std::string projectRecordingsURL(const App& app, std::string_view type, std::int64_t projectID) {
  return accountURL(app, fmt::format("/projects/recordings.json?type={}&bucket={}&sort=created_at&direction=desc",
                                     escapeQueryComponent(type), projectID));
}

std::string todoListsURL(const App& app, std::int64_t projectID, std::int64_t todoSetID) {
  return accountURL(app, fmt::format("/buckets/{}/todosets/{}/todolists.json", projectID, todoSetID));
}

std::string todosURL(const App& app, std::int64_t projectID, std::int64_t todoListID) {
  return accountURL(app, fmt::format("/buckets/{}/todolists/{}/todos.json", projectID, todoListID));
}

std::string groupsURL(const App& app, std::int64_t projectID, std::int64_t todoListID) {
  return accountURL(app, fmt::format("/buckets/{}/todolists/{}/groups.json", projectID, todoListID));
}

std::string messagesURL(const App& app, std::int64_t projectID, std::int64_t messageBoardID) {
  return accountURL(app, fmt::format("/buckets/{}/message_boards/{}/messages.json", projectID, messageBoardID));
}
