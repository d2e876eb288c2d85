#pragma once
// The reports the tools run, each in two halves: a gathering that reads Basecamp through the
// client and returns records with what could not be read (*_reports.h: gather*, collectTodos),
// and a rendering that turns them into text and reads nothing (render*). Methods are named for
// the report they write; the tool names stay in the MCP tool table.
//
// Thread-safe; `basecamp` and `clock` must outlive the reports.

#include <cstdint>
#include <string>
#include <string_view>

#include "basecamp/api_client.h"
#include "platform/clock.h"
#include "platform/context.h"
#include "platform/result.h"

class Reports {
 public:
  Reports(BasecampClient& basecamp, const Clock& clock) : basecamp_(basecamp), clock_(clock) {}

  Result<std::string> projectList(const Context& context, std::string_view status, std::int64_t limit);
  Result<std::string> projectSearch(const Context& context, std::string_view query);
  // The open to-dos, or only those due before today when `overdue`.
  Result<std::string> todos(const Context& context, std::int64_t projectID, bool overdue, std::int64_t limit);
  Result<std::string> messages(const Context& context, std::int64_t projectID, std::int64_t limit);
  Result<std::string> activity(const Context& context, std::int64_t projectID, std::int64_t days, std::int64_t limit);
  // Every section of the project's status at once.
  Result<std::string> snapshot(const Context& context, std::int64_t projectID);

 private:
  BasecampClient& basecamp_;
  const Clock& clock_;
};
