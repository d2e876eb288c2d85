#include "reports/todo_reports.h"

#include <fmt/format.h>

#include <algorithm>

#include "basecamp/api_client.h"
#include "reports/local_time.h"
#include "reports/project_reports.h"
#include "reports/report_helpers.h"
#include "reports/strip_html.h"

namespace {

constexpr std::int64_t kTodoPages = 10;

std::string todoListsAddress(App& app, const Project& project, const TodoSetDocument& todoSet) {
  if (!todoSet.TodolistsURL.empty()) return todoSet.TodolistsURL;
  return todoListsURL(app, project.ID, findDockItem(project, "todoset", false)->ID);
}

// Basecamp names a list's to-dos in `todos_url`; its `url` is the list document itself.
std::string todosAddress(App& app, const Project& project, const TodoList& list) {
  if (!list.TodosURL.empty()) return list.TodosURL;
  if (!list.URL.empty()) return list.URL;
  return todosURL(app, project.ID, list.ID);
}

std::string entry(const Todo& todo) {
  std::string line = fmt::format("- {} — due {}", stripHTML(todo.Content), todo.DueOn.empty() ? "no due date" : todo.DueOn);
  if (!todo.Assignees.empty()) {
    line += " — ";
    for (std::size_t i = 0; i < todo.Assignees.size(); ++i) {
      if (i > 0) line += ", ";
      line += todo.Assignees[i].Name;
    }
  }
  return line + fmt::format("\n  {}\n", todo.AppURL);
}

}  // namespace

Result<std::vector<Todo>> collectTodos(App& app, const Context& context, const Project& project) {
  std::vector<Todo> todos;
  const DockItem* todoSetItem = findDockItem(project, "todoset", true);
  if (todoSetItem == nullptr || todoSetItem->URL.empty()) return todos;
  TodoSetDocument todoSet;
  if (Status fetched = getAbsolute(app, context, todoSetItem->URL, todoSet); !fetched) return fetched.error();
  std::vector<TodoList> lists;
  if (Status fetched = getAllAbsolute(app, context, todoListsAddress(app, project, todoSet), lists, kTodoPages);
      !fetched) {
    return fetched.error();
  }
  for (const auto& list : lists) {
    // A list that cannot be read is left out; the others still make a useful report.
    (void)appendAllAbsolute(app, context, todosAddress(app, project, list), todos, kTodoPages);
  }
  return todos;
}

Result<std::string> toolTodos(App& app, const Context& context, std::int64_t projectID, bool overdue,
                              std::int64_t limit) {
  auto project = getProject(app, context, projectID);
  if (!project) return project.error();
  auto todos = collectTodos(app, context, project.value());
  if (!todos) return todos.error();
  std::string today = localDate(*app.clock);
  std::vector<const Todo*> kept;
  for (const auto& todo : todos.value()) {
    if (todo.Completed) continue;
    if (overdue && (todo.DueOn.empty() || todo.DueOn >= today)) continue;
    kept.push_back(&todo);
  }
  std::stable_sort(kept.begin(), kept.end(), [](const Todo* a, const Todo* b) { return a->DueOn < b->DueOn; });
  kept.resize(limitedCount(kept.size(), limit));
  std::string text = fmt::format("{} — {} {} to-dos\n", project.value().Name, kept.size(), overdue ? "overdue" : "open");
  for (const Todo* todo : kept) text += entry(*todo);
  if (kept.empty()) text += "No matching to-dos found.\n";
  return text;
}
