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

std::string projectEventsURL(const App& app, std::int64_t projectID, std::string_view since) {
  return accountURL(app, fmt::format("/projects/{}/events.json?since={}", projectID, escapeQueryComponent(since)));
}

std::string todoListsURL(const App& app, std::int64_t projectID, std::int64_t todoSetID) {
  return accountURL(app, fmt::format("/buckets/{}/todosets/{}/todolists.json", projectID, todoSetID));
}

std::string todosURL(const App& app, std::int64_t projectID, std::int64_t todoListID) {
  return accountURL(app, fmt::format("/buckets/{}/todolists/{}/todos.json", projectID, todoListID));
}

std::string messagesURL(const App& app, std::int64_t projectID, std::int64_t messageBoardID) {
  return accountURL(app, fmt::format("/buckets/{}/message_boards/{}/messages.json", projectID, messageBoardID));
}
