#pragma once
// The account-wide project listing and search, and the project fetch that every project-scoped
// report starts with.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "basecamp/api_client.h"
#include "basecamp/records.h"
#include "platform/context.h"
#include "platform/result.h"

// The projects of one reading of the project list, and how far the pages went.
struct ProjectsRead {
  std::vector<Project> projects;
  PagesRead pages;
};

// The projects Basecamp lists under `status` ("archived" or "trashed" under case folding; the
// active ones for anything else).
Result<ProjectsRead> gatherProjects(BasecampClient& basecamp, const Context& context, std::string_view status);

// The projects whose status equals `status` under case folding (all when it is empty), at most
// `limit` of them, with a header that counts them.
std::string renderProjectList(const ProjectsRead& read, std::string_view status, std::int64_t limit);

// The projects whose lower-cased name contains the lower-cased `query`.
std::string renderProjectSearch(const ProjectsRead& read, std::string_view query);

// One project with its dock. Refuses the ID 0 with "project_id is required".
Result<Project> gatherProject(BasecampClient& basecamp, const Context& context, std::int64_t projectID);
