#pragma once
// The open and overdue to-dos of a project, gathered from every list of its to-do set.

#include <cstdint>
#include <string>
#include <vector>

#include "basecamp/records.h"
#include "connection/app.h"
#include "platform/context.h"
#include "platform/result.h"

// Every to-do of the project, list after list. A list whose to-dos cannot be read is skipped.
Result<std::vector<Todo>> collectTodos(App& app, const Context& context, const Project& project);

// The project's incomplete to-dos (only those due before today when `overdue`), by due date,
// at most `limit` of them.
Result<std::string> toolTodos(App& app, const Context& context, std::int64_t projectID, bool overdue,
                              std::int64_t limit);
