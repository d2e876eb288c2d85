/*
 * Fixed records for the rendering tests: the project Apollo with ID 7, and to-dos built from their
 * fields. Both have app addresses that end in their IDs.
 */
#pragma once
// Records for the rendering tests, built in one line each.

#include <cstdint>
#include <string>
#include <vector>

#include "basecamp/records.h"

namespace report_records {

inline Project project(const std::vector<std::string>& enabledDock = {}) {
  Project p;
  p.ID = 7;
  p.Name = "Apollo";
  p.Status = "active";
  p.AppURL = "https://app/7";
  // Each named dock item is enabled and has a URL, so the message reports treat a "message_board"
  // entry as a board to read.
  for (const auto& name : enabledDock) p.Dock.push_back(DockItem{name, "", 1, "https://api/dock", "", true});
  return p;
}

inline Todo todo(std::int64_t id, std::string content, std::string dueOn, bool completed = false,
                 std::vector<std::string> assignees = {}) {
  Todo t;
  t.ID = id;
  t.Content = std::move(content);
  t.DueOn = std::move(dueOn);
  t.Completed = completed;
  // The address ends in the ID, as it does for messages and projects.
  t.AppURL = "https://app/t/" + std::to_string(id);
  for (auto& name : assignees) t.Assignees.push_back(Assignee{std::move(name), ""});
  return t;
}

}  // namespace report_records
