/*
 * Builds every Basecamp API address by formatting a resource path and passing it to accountURL,
 * which puts the client's API origin and account ID in front. Numeric IDs go in as written; free
 * text (a status, a recording type) goes through escapeQueryComponent, so it cannot hold a query
 * delimiter such as '&' or '='.
 */
#include "basecamp/addresses.h"

#include <fmt/format.h>

#include "basecamp/api_client.h"
#include "platform/query.h"

// The path must start with "/", since the format adds one only between origin and ID; with account
// ID 42, "/projects.json" gives origin + "/42/projects.json".
std::string accountURL(const BasecampClient& basecamp, std::string_view path) {
  return fmt::format("{}/{}{}", basecamp.apiOrigin(), basecamp.accountID(), path);
}

std::string projectsURL(const BasecampClient& basecamp) { return accountURL(basecamp, "/projects.json"); }

std::string projectURL(const BasecampClient& basecamp, std::int64_t projectID) {
  return accountURL(basecamp, fmt::format("/projects/{}.json", projectID));
}

// The status is escaped, so a value holding "&" stays one parameter instead of adding another.
std::string projectsURL(const BasecampClient& basecamp, std::string_view status) {
  return accountURL(basecamp, fmt::format("/projects.json?status={}", escapeQueryComponent(status)));
}

std::string projectTimelineURL(const BasecampClient& basecamp, std::int64_t projectID) {
  return accountURL(basecamp, fmt::format("/projects/{}/timeline.json", projectID));
}

// The project ID is sent as the bucket parameter; sorting by created_at descending lists the
// newest first.
std::string projectRecordingsURL(const BasecampClient& basecamp, std::string_view type, std::int64_t projectID) {
  return accountURL(basecamp, fmt::format("/projects/recordings.json?type={}&bucket={}&sort=created_at&direction=desc",
                                     escapeQueryComponent(type), projectID));
}

std::string todoListsURL(const BasecampClient& basecamp, std::int64_t projectID, std::int64_t todoSetID) {
  return accountURL(basecamp, fmt::format("/buckets/{}/todosets/{}/todolists.json", projectID, todoSetID));
}

std::string todosURL(const BasecampClient& basecamp, std::int64_t projectID, std::int64_t todoListID) {
  return accountURL(basecamp, fmt::format("/buckets/{}/todolists/{}/todos.json", projectID, todoListID));
}

std::string groupsURL(const BasecampClient& basecamp, std::int64_t projectID, std::int64_t todoListID) {
  return accountURL(basecamp, fmt::format("/buckets/{}/todolists/{}/groups.json", projectID, todoListID));
}

std::string messagesURL(const BasecampClient& basecamp, std::int64_t projectID, std::int64_t messageBoardID) {
  return accountURL(basecamp, fmt::format("/buckets/{}/message_boards/{}/messages.json", projectID, messageBoardID));
}
