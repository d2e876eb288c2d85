#include "reports/status_report.h"

#include <fmt/format.h>

#include "reports/message_reports.h"
#include "reports/project_reports.h"
#include "reports/todo_reports.h"

namespace {

std::string orEmpty(Result<std::string> section) { return section ? std::move(section.value()) : std::string(); }

}  // namespace

Result<std::string> toolStatus(App& app, const Context& context, std::int64_t projectID) {
  auto project = getProject(app, context, projectID);
  if (!project) return project.error();
  std::string open = orEmpty(toolTodos(app, context, projectID, false, 25));
  std::string overdue = orEmpty(toolTodos(app, context, projectID, true, 25));
  std::string messages = orEmpty(toolMessages(app, context, projectID, 5));
  std::string activity = orEmpty(toolActivity(app, context, projectID, 7, 15));
  return fmt::format("LIVE BASECAMP STATUS\nProject: {} [ID {}]\n{}\n\n{}\n\n{}\n\n{}", project.value().Name,
                     project.value().ID, open, overdue, messages, activity);
}
