#pragma once
// Basecamp addresses, all built here: the API origin, the connected account's ID, then the path of
// the resource. Reports ask for addresses; they never format them or read the account themselves.
// Where a document names an address (`url`, `*_url`), that one is used, and these are the
// fallbacks.

#include <cstdint>
#include <string>
#include <string_view>

#include "connection/app.h"

// The account-relative address: API origin, "/", account ID, path.
std::string accountURL(const App& app, std::string_view path);

std::string projectsURL(const App& app);
std::string projectURL(const App& app, std::int64_t projectID);

// The project's events since a UTC timestamp such as "2024-03-05T07:08:09Z" (sent escaped as a
// query component: its colons become %3A).
std::string projectEventsURL(const App& app, std::int64_t projectID, std::string_view since);

std::string todoListsURL(const App& app, std::int64_t projectID, std::int64_t todoSetID);
std::string todosURL(const App& app, std::int64_t projectID, std::int64_t todoListID);
std::string messagesURL(const App& app, std::int64_t projectID, std::int64_t messageBoardID);
