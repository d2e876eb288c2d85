#pragma once
// The open and overdue to-dos of a project, gathered from wherever Basecamp keeps them
// (todo_gathering.h).

#include <cstdint>
#include <string>
#include <string_view>

#include "basecamp/records.h"
#include "connection/app.h"
#include "platform/context.h"
#include "platform/result.h"
#include "reports/todo_gathering.h"

// The project's incomplete to-dos (only those due before today when `overdue`), by due date,
// at most `limit` of them.
Result<std::string> toolTodos(App& app, const Context& context, std::int64_t projectID, bool overdue,
                              std::int64_t limit);

// The text of toolTodos from what was gathered; `today` is the local date as YYYY-MM-DD. Ends with
// the gathering's shortfalls.
std::string renderTodos(const Project& project, const TodoGathering& gathering, bool overdue, std::int64_t limit,
                        std::string_view today);
