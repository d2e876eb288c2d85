#include "reports/project_reports.h"

#include <fmt/format.h>

#include <vector>

#include "basecamp/api_client.h"
#include "platform/unicode.h"
#include "reports/report_helpers.h"

namespace {

constexpr std::int64_t kProjectPages = 5;

Result<std::vector<Project>> fetchProjects(App& app, const Context& context) {
  std::vector<Project> projects;
  if (Status fetched = getAllAbsolute(app, context, projectsURL(app), projects, kProjectPages); !fetched) {
    return fetched.error();
  }
  return projects;
}

}  // namespace

Result<std::string> toolListProjects(App& app, const Context& context, std::string_view status, std::int64_t limit) {
  auto projects = fetchProjects(app, context);
  if (!projects) return projects.error();
  std::vector<const Project*> kept;
  for (const auto& project : projects.value()) {
    if (status.empty() || equalFold(project.Status, status)) kept.push_back(&project);
  }
  kept.resize(limitedCount(kept.size(), limit));
  std::string text = fmt::format("Projects ({}):\n", kept.size());
  for (const Project* project : kept) {
    text += fmt::format("- {} [ID {}] — {}\n  {}\n", project->Name, project->ID, project->Status, project->AppURL);
  }
  return text;
}

Result<std::string> toolFindProject(App& app, const Context& context, std::string_view query) {
  if (trimSpace(query).empty()) return makeError("query is required");
  auto projects = fetchProjects(app, context);
  if (!projects) return projects.error();
  std::string needle = toLowerSimple(query);
  std::string text;
  for (const auto& project : projects.value()) {
    if (toLowerSimple(project.Name).find(needle) == std::string::npos) continue;
    text += fmt::format("- {} [ID {}]\n  {}\n", project.Name, project.ID, project.AppURL);
  }
  if (text.empty()) return std::string("No matching projects found.");
  return text;
}

Result<Project> getProject(App& app, const Context& context, std::int64_t projectID) {
  if (projectID == 0) return makeError("project_id is required");
  Project project;
  if (Status fetched = getAbsolute(app, context, projectURL(app, projectID), project); !fetched) {
    return fetched.error();
  }
  return project;
}
