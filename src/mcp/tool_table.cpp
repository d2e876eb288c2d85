/*
 * Holds the server's tools as one list of definitions, and both runs and describes them from it.
 * Each definition pairs a name, a description and declared arguments with a closure over a report
 * object. The constructor picks the project and account tools by toolset, then encodes the
 * tools/list answer once. A call finds its tool by name and reads the JSON arguments through the
 * declared list, so every declared key has a value, given or default. It then runs the closure.
 */
#include "mcp/tool_table.h"

#include <cmath>
#include <limits>

#include "mcp/account_tools.h"
#include "mcp/catalogue.h"
#include "platform/quote.h"

namespace {

ToolArgument projectID() {
  ToolArgument argument;
  argument.key = "project_id";
  argument.kind = ArgumentKind::kInteger;
  argument.required = true;
  return argument;
}

// The enum lists the statuses a client may pick. "active" is both the default and shown in the
// schema.
ToolArgument projectStatus() {
  ToolArgument argument;
  argument.key = "status";
  argument.kind = ArgumentKind::kString;
  argument.stringDefault = "active";
  argument.advertiseDefault = true;
  argument.enumValues = {"active", "archived", "trashed"};
  argument.description = "Which projects; an empty status lists what Basecamp lists by default: the active ones";
  return argument;
}

ToolArgument searchQuery() {
  ToolArgument argument;
  argument.key = "query";
  argument.kind = ArgumentKind::kString;
  argument.required = true;
  argument.description = "Partial project name";
  return argument;
}

void addProjectTools(std::vector<ToolDefinition>& table, Reports& reports) {
  table.push_back({"basecamp_list_projects",
                   "List Basecamp projects: the active ones, or the archived or trashed ones. Read-only.",
                   {projectStatus(), boundedInteger("limit", 50, 1, 100)},
                   [&reports](const Context& context, const ToolArguments& args) {
                     return reports.projectList(context, args.text("status"), args.integer("limit"));
                   }});
  table.push_back({"basecamp_find_project", "Find Basecamp projects by partial name. Read-only.",
                   {searchQuery()},
                   [&reports](const Context& context, const ToolArguments& args) {
                     return reports.projectSearch(context, args.text("query"));
                   }});
  table.push_back({"basecamp_get_open_todos",
                   "Get incomplete to-dos for a project, including assignees and due dates. Read-only.",
                   {projectID(), boundedInteger("limit", 100, 1, 200)},
                   [&reports](const Context& context, const ToolArguments& args) {
                     return reports.todos(context, args.integer("project_id"), false, args.integer("limit"));
                   }});
  table.push_back({"basecamp_get_overdue_todos",
                   "Get incomplete project to-dos whose due date is before today. Read-only.",
                   {projectID()},
                   [&reports](const Context& context, const ToolArguments& args) {
                     // The overdue report takes no limit argument. The closure passes true for
                     // overdue and a fixed 200, the highest limit the open-to-dos tool accepts.
                     return reports.todos(context, args.integer("project_id"), true, 200);
                   }});
  table.push_back({"basecamp_get_recent_messages", "Get recent message-board posts for a project. Read-only.",
                   {projectID(), boundedInteger("limit", 10, 1, 50)},
                   [&reports](const Context& context, const ToolArguments& args) {
                     return reports.messages(context, args.integer("project_id"), args.integer("limit"));
                   }});
  table.push_back({"basecamp_get_recent_activity", "Get recent activity events for a project. Read-only.",
                   {projectID(), boundedInteger("days", 7, 1, 90), boundedInteger("limit", 50, 1, 100)},
                   [&reports](const Context& context, const ToolArguments& args) {
                     return reports.activity(context, args.integer("project_id"), args.integer("days"),
                                         args.integer("limit"));
                   }});
  table.push_back({"basecamp_project_status",
                   "Produce a compact live status snapshot: open/overdue to-dos, recent messages, and recent "
                   "activity. Read-only.",
                   {projectID()},
                   [&reports](const Context& context, const ToolArguments& args) {
                     return reports.snapshot(context, args.integer("project_id"));
                   }});
}

std::vector<ToolDefinition> buildTable(Reports& reports, AccountReports& account, const Toolsets& toolsets) {
  std::vector<ToolDefinition> table;
  // Project tools are added before account tools, which fixes the catalogue order.
  if (toolsets.reports) addProjectTools(table, reports);
  if (toolsets.account) addAccountTools(table, account);
  return table;
}

}  // namespace

// listResult_ is encoded from tools_. This works only because tools_ is declared before it and so
// is built first.
ToolTable::ToolTable(Reports& reports, AccountReports& account, const Toolsets& toolsets)
    : toolsets_(toolsets), tools_(buildTable(reports, account, toolsets)), listResult_(encodeToolsList(tools_)) {}

Result<std::string> ToolTable::call(const Context& context, const std::string& name,
                                    const boost::json::object& arguments) const {
  for (const auto& tool : tools_) {
    // The first tool with the name and a run function answers. Entries without a run function are
    // passed over.
    if (tool.name == name && tool.run) return tool.run(context, ToolArguments(arguments, tool.arguments));
  }
  return makeError("unknown tool " + quote(name));
}

std::int64_t truncateToInteger(const boost::json::value& number) {
  if (number.is_int64()) return number.get_int64();
  // A uint64 too large for int64 goes through double and saturates below. Doubles are truncated
  // toward zero: 2.9 becomes 2 and -2.9 becomes -2.
  double d = number.is_uint64() ? static_cast<double>(number.get_uint64()) : number.get_double();
  d = std::trunc(d);
  if (std::isnan(d)) return 0;
  // The upper literal rounds to 2^63, one past the largest int64, so every double at or above it
  // saturates. -2^63 is exact as a double and maps to the smallest int64.
  if (d >= 9223372036854775807.0) return std::numeric_limits<std::int64_t>::max();
  if (d <= -9223372036854775808.0) return std::numeric_limits<std::int64_t>::min();
  return static_cast<std::int64_t>(d);
}

ToolArguments::ToolArguments(const boost::json::object& given, const std::vector<ToolArgument>& declared) {
  for (const auto& argument : declared) {
    // Every declared key gets a value that starts as its default. A key the client left out, or
    // sent with the wrong JSON type, reads as that default.
    Value value{argument.key, argument.integerDefault, std::string(argument.stringDefault)};
    if (const auto* found = given.if_contains(argument.key)) {
      if (argument.kind == ArgumentKind::kInteger && found->is_number()) {
        // The value is truncated but not held to the declared minimum or maximum here: a limit of
        // 1000 reaches the report as 1000.
        value.integer = truncateToInteger(*found);
      } else if (argument.kind == ArgumentKind::kString && found->is_string()) {
        value.text.assign(found->get_string().data(), found->get_string().size());
      }
    }
    values_.push_back(std::move(value));
  }
}

const ToolArguments::Value& ToolArguments::find(std::string_view key) const {
  for (const auto& value : values_) {
    if (value.key == key) return value;
  }
  // A key that was never declared finds this shared empty value: integer 0 and empty text.
  static const Value none;
  return none;
}

std::int64_t ToolArguments::integer(std::string_view key) const { return find(key).integer; }
const std::string& ToolArguments::text(std::string_view key) const { return find(key).text; }

ToolArgument boundedInteger(std::string_view key, std::int64_t fallback, std::int64_t minimum, std::int64_t maximum,
                            std::string_view description) {
  ToolArgument argument;
  argument.key = key;
  argument.kind = ArgumentKind::kInteger;
  argument.integerDefault = fallback;
  // Not required, so when the argument is absent ToolArguments uses this default. The bounds and
  // the default go to the schema.
  argument.advertiseDefault = true;
  argument.minimum = minimum;
  argument.maximum = maximum;
  argument.description = description;
  return argument;
}
