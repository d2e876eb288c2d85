#pragma once
// Basecamp addresses, all built here: the API origin, the connected account's ID, then the path of
// the resource. Reports ask for addresses; they never format them or read the account themselves.
// Where a document names an address (`url`, `*_url`), that one is used, and these are the
// fallbacks.

#include <cstdint>
#include <string>
#include <string_view>

class BasecampClient;

// The account-relative address: API origin, "/", account ID, path.
std::string accountURL(const BasecampClient& basecamp, std::string_view path);

std::string projectsURL(const BasecampClient& basecamp);
std::string projectURL(const BasecampClient& basecamp, std::int64_t projectID);

// The projects of one status ("archived", "trashed"); projectsURL lists the active ones.
std::string projectsURL(const BasecampClient& basecamp, std::string_view status);

// The project's timeline: what happened in it, newest first.
std::string projectTimelineURL(const BasecampClient& basecamp, std::int64_t projectID);

// Every recording of one type in the project wherever it is kept, newest first, e.g. "Todo".
std::string projectRecordingsURL(const BasecampClient& basecamp, std::string_view type, std::int64_t projectID);

std::string todoListsURL(const BasecampClient& basecamp, std::int64_t projectID, std::int64_t todoSetID);
std::string todosURL(const BasecampClient& basecamp, std::int64_t projectID, std::int64_t todoListID);
std::string groupsURL(const BasecampClient& basecamp, std::int64_t projectID, std::int64_t todoListID);
std::string messagesURL(const BasecampClient& basecamp, std::int64_t projectID, std::int64_t messageBoardID);
