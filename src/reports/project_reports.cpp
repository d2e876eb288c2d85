/*
 * Reads the account's project list, renders it as a filtered listing or as a name search, and
 * fetches one project by ID. gatherProjects picks the list address from the status, reads up to
 * kProjectPages pages and keeps how far the pages went. Both renderers filter in memory. They add
 * a shortfall line when pages were left unread and those pages could change the answer.
 */
#include "reports/project_reports.h"

#include <fmt/format.h>

#include "platform/unicode.h"
#include "reports/report_helpers.h"
#include "reports/shortfalls.h"

namespace {

constexpr std::int64_t kProjectPages = 5;

// Basecamp lists active projects unless asked for archived or trashed ones.
std::string projectsAddress(const BasecampClient& basecamp, std::string_view status) {
  // Matches "archived" and "trashed" under case folding, so "Archived" reads the archived list.
  // Any other status, including "active" and an empty one, reads the default list.
  for (std::string_view other : {"archived", "trashed"}) {
    if (equalFold(status, other)) return projectsURL(basecamp, other);
  }
  return projectsURL(basecamp);
}

}  // namespace

Result<ProjectsRead> gatherProjects(BasecampClient& basecamp, const Context& context, std::string_view status) {
  ProjectsRead read;
  auto pages = readPages(basecamp, context, projectsAddress(basecamp, status), read.projects, kProjectPages);
  if (!pages) return pages.error();
  read.pages = pages.value();
  return read;
}

std::string renderProjectList(const ProjectsRead& read, std::string_view status, std::int64_t limit) {
  std::vector<const Project*> kept;
  for (const auto& project : read.projects) {
    // The status filter is applied after reading, so entries whose status differs are dropped even
    // from a list read by status.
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
  if (read.pages.cut && unreadCouldShow) shortfalls.pagesCut("projects", read.pages, read.projects.size());
  return text + shortfalls.text();
}

std::string renderProjectSearch(const ProjectsRead& read, std::string_view query) {
  std::string needle = toLowerSimple(query);
  std::string text;
  for (const auto& project : read.projects) {
    if (toLowerSimple(project.Name).find(needle) == std::string::npos) continue;
    text += fmt::format("- {} [ID {}]\n  {}\n", project.Name, project.ID, project.AppURL);
  }
  Shortfalls shortfalls;
  // A search has no limit, so any cut read is reported, whether or not something matched.
  if (read.pages.cut) shortfalls.pagesCut("projects", read.pages, read.projects.size());
  if (text.empty()) {
    // When nothing matched and no pages were cut, the answer is one line with no trailing newline.
    if (shortfalls.empty()) return "No matching projects found.";
    return fmt::format("No matching projects found among the {} projects read.\n", read.projects.size()) +
           shortfalls.text();
  }
  return text + shortfalls.text();
}

Result<Project> gatherProject(BasecampClient& basecamp, const Context& context, std::int64_t projectID) {
  // Zero is refused before any request is made.
  if (projectID == 0) return makeError("project_id is required");
  Project project;
  if (Status fetched = getAbsolute(basecamp, context, projectURL(basecamp, projectID), project); !fetched) {
    return fetched.error();
  }
  return project;
}
