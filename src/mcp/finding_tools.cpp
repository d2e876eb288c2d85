/*
 * Registers three read-only Basecamp tools in a tool table. Each entry has a name, a description
 * for the model, a list of argument specs and a lambda that passes the arguments to
 * AccountReports. The helpers in the anonymous namespace build the argument specs, so the three
 * entries share the same shapes for text, limit and project_id. The lambdas capture `reports` by
 * reference, so it must outlive the table.
 */
#include "mcp/finding_tools.h"

#include "reports/search_report.h"

namespace {

// A string argument with the given key, required flag and description; the kind is set to kString
// here.
ToolArgument text(std::string_view key, bool required, std::string_view description) {
  ToolArgument argument;
  argument.key = key;
  argument.kind = ArgumentKind::kString;
  argument.required = required;
  argument.description = description;
  return argument;
}

// Passes `fallback`, 1 and `maximum` to boundedInteger under the key "limit"; the three tools
// below use 20/50, 20/100 and 25/100.
ToolArgument limit(std::int64_t fallback, std::int64_t maximum, std::string_view description) {
  return boundedInteger("limit", fallback, 1, maximum, description);
}

// The project_id argument; its kind is left at ToolArgument's default, and the lambdas read it
// with args.integer.
ToolArgument project(bool required, std::string_view description) {
  ToolArgument argument;
  argument.key = "project_id";
  argument.required = required;
  argument.description = description;
  return argument;
}

// The optional "type" filter; its allowed values are copied from kSearchTypes into enumValues.
ToolArgument searchType() {
  ToolArgument argument = text("type", false, "Only results of this kind; leave out for every kind");
  argument.enumValues.assign(kSearchTypes.begin(), kSearchTypes.end());
  return argument;
}

}  // namespace

void addFindingTools(std::vector<ToolDefinition>& table, AccountReports& reports) {
  table.push_back({"basecamp_search",
                   "Search the whole Basecamp account (to-dos, messages, comments, documents, cards, schedule "
                   "entries, files, chats) for words, e.g. to find a contract or where something was discussed. "
                   "Returns each hit's kind, title, project, address and an excerpt. Read-only.",
                   {text("query", true, "Words to search for"), searchType(),
                    project(false, "Only results from this project"), limit(20, 50, "Most results to return")},
                   [&reports](const Context& context, const ToolArguments& args) {
                     // Reads the four arguments by the keys declared above, project_id and limit
                     // as integers.
                     return reports.search(context, args.text("query"), args.text("type"),
                                           args.integer("project_id"), args.integer("limit"));
                   }});
  table.push_back({"basecamp_read_item",
                   "Read one to-do, message, document, card or schedule entry in full: its text, state, assignees "
                   "and its comments (newest last). Name it by the address (app_url) a report or search printed, "
                   "or by its API url. Read-only.",
                   {text("url", true, "The item's address, e.g. https://3.basecamp.com/ACCOUNT/buckets/PROJECT/todos/ID"),
                    limit(20, 100, "Most comments to show, the newest")},
                   [&reports](const Context& context, const ToolArguments& args) {
                     // Here limit caps the comments shown, not the number of items.
                     return reports.item(context, args.text("url"), args.integer("limit"));
                   }});
  table.push_back({"basecamp_get_card_table",
                   "Show a project's card table (kanban board): its columns with card counts and the cards of "
                   "every column, or of one column by title (e.g. \"Doing\"), with due dates, assignees and, for "
                   "one column, steps done. Read-only.",
                   {project(true, ""), text("column", false, "Only this column, by title (any letter case)"),
                    limit(25, 100, "Most cards to show per column")},
                   [&reports](const Context& context, const ToolArguments& args) {
                     // project_id is required here, unlike in basecamp_search; column is optional.
                     return reports.cardTable(context, args.integer("project_id"), args.text("column"),
                                              args.integer("limit"));
                   }});
}
