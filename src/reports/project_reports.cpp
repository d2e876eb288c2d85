#include "reports/project_reports.h"

#include <fmt/format.h>

#include <vector>

#include "basecamp/api_client.h"
#include "platform/unicode.h"
#include "reports/report_helpers.h"
#include "reports/shortfalls.h"

namespace {

constexpr std::int64_t kProjectPages = 5;

struct ProjectsRead {
  std::vector<Project> projects;
  PagesRead pages;
};

// Basecamp lists active projects unless asked for archived or trashed ones.
std::string projectsAddress(App& app, std::string_view status) {
  for (std::string_view other : {"archived", "trashed"}) {
    if (equalFold(status, other)) return projectsURL(app, other);
  }
  return projectsURL(app);
}

Result<ProjectsRead> fetchProjects(App& app, const Context& context, std::string_view status) {
  ProjectsRead read;
  auto pages = readPages(app, context, projectsAddress(app, status), read.projects, kProjectPages);
  if (!pages) return pages.error();
  read.pages = pages.value();
  return read;
}

}  // namespace

Result<std::string> toolListProjects(App& app, const Context& context, std::string_view status, std::int64_t limit) {
  auto read = fetchProjects(app, context, status);
  if (!read) return read.error();
  const auto& projects = read.value().projects;
  std::vector<const Project*> kept;
  for (const auto& project : projects) {
    if (status.empty() || equalFold(project.Status, status)) kept.push_back(&project);
  }
  // Unread pages can only add entries after the ones shown: they matter while the listing is short.
  bool unreadCouldShow = kept.size() < limitedCount(SIZE_MAX, limit);
  kept.resize(limitedCount(kept.size(), limit));
  std::string text = fmt::format("Projects ({}):\n", kept.size());
  for (const Project* project : kept) {
    text += fmt::format("- {} [ID {}] — {}\n  {}\n", project->Name, project->ID, project->Status, project->AppURL);
  }
  Shortfalls shortfalls;
  if (read.value().pages.cut && unreadCouldShow) shortfalls.pagesCut("projects", read.value().pages, projects.size());
  return text + shortfalls.text();
}

Result<std::string> toolFindProject(App& app, const Context& context, std::string_view query) {
  if (trimSpace(query).empty()) return makeError("query is required");
  auto read = fetchProjects(app, context, "");
  if (!read) return read.error();
  const auto& projects = read.value().projects;
  std::string needle = toLowerSimple(query);
  std::string text;
  for (const auto& project : projects) {
    if (toLowerSimple(project.Name).find(needle) == std::string::npos) continue;
    text += fmt::format("- {} [ID {}]\n  {}\n", project.Name, project.ID, project.AppURL);
  }
  Shortfalls shortfalls;
  if (read.value().pages.cut) shortfalls.pagesCut("projects", read.value().pages, projects.size());
  if (text.empty()) {
    if (shortfalls.empty()) return std::string("No matching projects found.");
    return fmt::format("No matching projects found among the {} projects read.\n", projects.size()) + shortfalls.text();
  }
  return text + shortfalls.text();
}

Result<Project> getProject(App& app, const Context& context, std::int64_t projectID) {
  if (projectID == 0) return makeError("project_id is required");
  Project project;
  if (Status fetched = getAbsolute(app, context, projectURL(app, projectID), project); !fetched) {
    return fetched.error();
  }
  return project;
}
