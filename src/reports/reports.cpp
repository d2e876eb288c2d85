/*
 * Runs each report as a gathering followed by a rendering, and returns the first error met. The
 * to-do, message and activity reports first fetch the project, so its dock and name are at hand.
 * The clock supplies today's local date for to-dos and the snapshot, and the window start for
 * activity.
 */
#include "reports/reports.h"

#include "platform/unicode.h"
#include "reports/local_time.h"
#include "reports/message_reports.h"
#include "reports/project_reports.h"
#include "reports/status_report.h"
#include "reports/todo_reports.h"

Result<std::string> Reports::projectList(const Context& context, std::string_view status, std::int64_t limit) {
  auto read = gatherProjects(basecamp_, context, status);
  if (!read) return read.error();
  return renderProjectList(read.value(), status, limit);
}

Result<std::string> Reports::projectSearch(const Context& context, std::string_view query) {
  // A blank or whitespace-only query is refused before anything is read. The search reads the
  // default list, since an empty status picks that address.
  if (trimSpace(query).empty()) return makeError("query is required");
  auto read = gatherProjects(basecamp_, context, "");
  if (!read) return read.error();
  return renderProjectSearch(read.value(), query);
}

Result<std::string> Reports::todos(const Context& context, std::int64_t projectID, bool overdue, std::int64_t limit) {
  auto project = gatherProject(basecamp_, context, projectID);
  if (!project) return project.error();
  auto gathering = collectTodos(basecamp_, context, project.value());
  if (!gathering) return gathering.error();
  // localDate is taken after the to-dos are gathered and passed to the rendering.
  return renderTodos(project.value(), gathering.value(), overdue, limit, localDate(clock_));
}

Result<std::string> Reports::messages(const Context& context, std::int64_t projectID, std::int64_t limit) {
  auto project = gatherProject(basecamp_, context, projectID);
  if (!project) return project.error();
  auto read = gatherMessages(basecamp_, context, project.value(), limit);
  if (!read) return read.error();
  return renderMessages(project.value(), read.value(), limit);
}

Result<std::string> Reports::activity(const Context& context, std::int64_t projectID, std::int64_t days,
                                      std::int64_t limit) {
  auto project = gatherProject(basecamp_, context, projectID);
  if (!project) return project.error();
  // The same `days` sets the window start through the clock and appears in the header.
  auto read = gatherActivity(basecamp_, clock_, context, project.value(), days, limit);
  if (!read) return read.error();
  return renderActivity(project.value(), read.value(), days, limit);
}

Result<std::string> Reports::snapshot(const Context& context, std::int64_t projectID) {
  // gatherSnapshot receives the ID itself rather than a fetched project.
  auto gathered = gatherSnapshot(basecamp_, clock_, context, projectID);
  if (!gathered) return gathered.error();
  return renderSnapshot(gathered.value(), localDate(clock_));
}
