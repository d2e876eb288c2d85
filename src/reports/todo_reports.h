#pragma once
// The open and overdue to-dos of a project, gathered from wherever Basecamp keeps them
// (todo_gathering.h).

#include <cstdint>
#include <string>
#include <string_view>

#include "basecamp/records.h"
#include "reports/todo_gathering.h"

// The project's incomplete to-dos (only those due before `today`, the local date as YYYY-MM-DD,
// when `overdue`), by due date, at most `limit` of them; then the gathering's shortfalls.
std::string renderTodos(const Project& project, const TodoGathering& gathering, bool overdue, std::int64_t limit,
                        std::string_view today);
