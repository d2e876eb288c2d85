/*
 * Builders for due-report records used by the rendering tests. Each builder fills only the fields
 * the reports print and derives the item's link from its id, so the expected text can be written
 * from the arguments.
 */
#pragma once
// Records of the reports of what is due, for their rendering tests, built in one line each.

#include <fmt/format.h>

#include <cstdint>
#include <string>
#include <vector>

#include "basecamp/due_records.h"

namespace due_records {

// Each name becomes an Assignee whose second field is left empty.
inline std::vector<Assignee> people(const std::vector<std::string>& names) {
  std::vector<Assignee> list;
  for (const auto& name : names) list.push_back(Assignee{name, ""});
  return list;
}

// By default this is a to-do in the tests' usual project, with the type in the lower-case form
// that one endpoint writes.
inline Assignment assignment(std::int64_t id, std::string content, std::string dueOn, std::string project = "Apollo",
                             std::string type = "todo") {
  Assignment a;
  a.ID = id;
  a.Type = std::move(type);
  a.Content = std::move(content);
  a.DueOn = std::move(dueOn);
  a.Bucket.Name = std::move(project);
  a.AppURL = fmt::format("https://app/a/{}", id);
  return a;
}

// Sets no Type, unlike assignment; assignees come from plain names through people.
inline Todo lateTodo(std::int64_t id, std::string content, std::string dueOn,
                     const std::vector<std::string>& assignees = {}, std::string project = "Apollo") {
  Todo t;
  t.ID = id;
  t.Content = std::move(content);
  t.DueOn = std::move(dueOn);
  t.Bucket.Name = std::move(project);
  t.AppURL = fmt::format("https://app/t/{}", id);
  t.Assignees = people(assignees);
  return t;
}

// The entry's project name is fixed rather than passed in, and participants are built the same way
// as assignees.
inline ScheduleEntry entry(std::int64_t id, std::string summary, std::string startsAt, std::string endsAt,
                           bool allDay = false, const std::vector<std::string>& participants = {}) {
  ScheduleEntry e;
  e.ID = id;
  e.Summary = std::move(summary);
  e.StartsAt = std::move(startsAt);
  e.EndsAt = std::move(endsAt);
  e.AllDay = allDay;
  e.Bucket.Name = "Apollo";
  e.AppURL = fmt::format("https://app/e/{}", id);
  e.Participants = people(participants);
  return e;
}

}  // namespace due_records
