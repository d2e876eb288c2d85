#pragma once
// The account-wide project listing and search, and the project fetch that every project-scoped
// report starts with.

#include <cstdint>
#include <string>
#include <string_view>

#include "basecamp/records.h"
#include "connection/app.h"
#include "platform/context.h"
#include "platform/result.h"

// The projects whose status equals `status` under case folding (all when it is empty), at most
// `limit` of them, with a header that counts them.
Result<std::string> toolListProjects(App& app, const Context& context, std::string_view status, std::int64_t limit);

// The projects whose lower-cased name contains the lower-cased query.
Result<std::string> toolFindProject(App& app, const Context& context, std::string_view query);

// One project with its dock. Refuses the ID 0 with "project_id is required".
Result<Project> getProject(App& app, const Context& context, std::int64_t projectID);
