#pragma once
// Every open to-do of a project, wherever Basecamp keeps it: in a to-do list, in a group of a list
// (whose to-dos its list's own collection leaves out), or directly in a to-do set with no list at
// all. A project may have several to-do sets.
//
// Two readings, chosen by the size of the project's history:
//  - the project's to-do recordings, newest first: one collection that holds every to-do of every
//    set, list, group and none, completed ones included, at 15, 30, 50, then 100 per page. Its
//    first page's X-Total-Count tells what the rest costs. Used up to kTodoRecordingPages pages
//    (2,295 to-dos): a young project of 60 to-dos costs 3 requests this way, where walking its 30
//    lists and their groups costs 62.
//  - beyond that, the walk: each enabled to-do set, its lists, each list's open to-dos and its
//    groups, each group's open to-dos, whose cost follows the number of lists and not the history.
//    To-dos kept outside any list are then looked for among the recordings already read (the
//    newest), and the report says that older ones were not.

#include <string>
#include <vector>

#include "basecamp/records.h"
#include "basecamp/api_client.h"
#include "platform/context.h"
#include "platform/result.h"
#include "reports/shortfalls.h"

// The recordings reading is used when the whole collection fits in this many pages.
inline constexpr std::int64_t kTodoRecordingPages = 25;
// The walk reads at most this many pages of each collection (to-do lists, to-dos, groups).
inline constexpr std::int64_t kTodoWalkPages = 10;

struct TodoGathering {
  // Every to-do read, each once, in the order of creation (oldest first) for the recordings
  // reading, else list after list.
  std::vector<Todo> todos;
  Shortfalls shortfalls;
};

// Fails when nothing could be read: the project's to-dos, or every part of the walk. A project
// without an enabled to-do set has no to-dos, and nothing is read.
Result<TodoGathering> collectTodos(BasecampClient& basecamp, const Context& context, const Project& project);
