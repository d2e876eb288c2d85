#include "reports/todo_gathering.h"

#include <fmt/format.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <unordered_set>

#include "basecamp/api_client.h"
#include "basecamp/side_by_side.h"
#include "reports/report_helpers.h"

namespace {

// How many lists of a to-do set are read at once. The requests in flight are bounded for the
// whole process elsewhere; this bounds the threads of one call.
constexpr std::size_t kListsSideBySide = 6;

// How many items the first `pages` pages of a collection hold: 15, 30, 50, then 100 each.
std::int64_t itemsInPages(std::int64_t pages) {
  constexpr std::int64_t kFirst[] = {15, 30, 50};
  std::int64_t items = 0;
  for (std::int64_t page = 0; page < pages; ++page) items += page < 3 ? kFirst[page] : 100;
  return items;
}

// How a list or a group is named in the report's Incomplete lines.
std::string nameOf(const TodoList& list) { return list.Name.empty() ? fmt::format("List {}", list.ID) : list.Name; }

// Adds the to-dos not added before, in their order.
class TodoSink {
 public:
  explicit TodoSink(std::vector<Todo>& todos) : todos_(todos) {
    for (const auto& todo : todos_) seen_.insert(todo.ID);
  }
  void add(std::vector<Todo>& read) {
    for (auto& todo : read) {
      if (seen_.insert(todo.ID).second) todos_.push_back(std::move(todo));
    }
  }

 private:
  std::vector<Todo>& todos_;
  std::unordered_set<std::int64_t> seen_;
};

// The walk through every enabled to-do set, its lists and their groups. A part that cannot be
// read is left out and named; the walk fails only when no part could be read. The lists of a set
// are read side by side; what each list's reads found is applied to the gathering afterwards, list
// after list, so that the report is the one a walk in order would give.
class TodoWalk {
 public:
  TodoWalk(BasecampClient& basecamp, const Context& context, const Project& project, TodoGathering& out)
      : basecamp_(basecamp), context_(context), project_(project), out_(out), sink_(out.todos) {}

  Status run() {
    for (const auto& item : project_.Dock) {
      if (item.Name == "todoset" && item.Enabled && !item.URL.empty()) readSet(item);
    }
    out_.shortfalls.partsFailed(sets_);
    out_.shortfalls.partsFailed(lists_);
    out_.shortfalls.partsFailed(listGroups_);
    out_.shortfalls.partsFailed(groups_);
    if (sets_.allFailed()) return sets_.firstError();
    bool anyTodosRead = (lists_.total() > 0 && !lists_.allFailed()) || (groups_.total() > 0 && !groups_.allFailed());
    if (lists_.total() > 0 && !anyTodosRead) return lists_.firstError();
    return {};
  }

 private:
  // What the reads of one list found, each applied to the gathering in the order it was read.
  using Findings = std::vector<std::function<void()>>;

  void readSet(const DockItem& item) {
    std::size_t index = sets_.add();
    std::string name = item.Title.empty() ? "To-dos" : item.Title;
    TodoSetDocument set;
    if (Status fetched = getAbsolute(basecamp_, context_, item.URL, set); !fetched) {
      return sets_.failed(index, name, fetched.error());
    }
    std::string address = set.TodolistsURL.empty() ? todoListsURL(basecamp_, project_.ID, item.ID) : set.TodolistsURL;
    std::vector<TodoList> lists;
    auto read = readPages(basecamp_, context_, address, lists, kTodoWalkPages);
    if (!read) return sets_.failed(index, name, read.error());
    if (read.value().cut) out_.shortfalls.pagesCut("the to-do lists of " + name, read.value(), lists.size());
    std::vector<Findings> found(lists.size());
    sideBySide(lists.size(), kListsSideBySide, [&](std::size_t i) { found[i] = readList(lists[i]); });
    for (const auto& findings : found) {
      for (const auto& apply : findings) apply();
    }
  }

  // Runs on a thread of its own: it reads, and leaves the gathering and the parts to its findings.
  Findings readList(const TodoList& list) {
    Findings findings;
    std::string fallback = list.URL.empty() ? todosURL(basecamp_, project_.ID, list.ID) : list.URL;
    readTodos(findings, lists_, list, list.TodosURL.empty() ? fallback : list.TodosURL);
    std::vector<TodoList> groups;
    std::string address = list.GroupsURL.empty() ? groupsURL(basecamp_, project_.ID, list.ID) : list.GroupsURL;
    auto read = readPages(basecamp_, context_, address, groups, kTodoWalkPages);
    findings.push_back([this, read, name = nameOf(list), count = groups.size()] {
      std::size_t index = listGroups_.add();
      if (!read) return listGroups_.failed(index, name, read.error());
      if (read.value().cut) out_.shortfalls.pagesCut("the groups of " + name, read.value(), count);
    });
    if (!read) return findings;
    for (const auto& group : groups) {
      readTodos(findings, groups_, group,
                group.TodosURL.empty() ? todosURL(basecamp_, project_.ID, group.ID) : group.TodosURL);
    }
    return findings;
  }

  void readTodos(Findings& findings, PartsRead& parts, const TodoList& list, const std::string& address) {
    auto todos = std::make_shared<std::vector<Todo>>();
    auto read = readPages(basecamp_, context_, address, *todos, kTodoWalkPages);
    findings.push_back([this, &parts, read, todos, name = nameOf(list)] {
      std::size_t index = parts.add();
      if (!read) return parts.failed(index, name, read.error());
      if (read.value().cut) out_.shortfalls.pagesCut("the to-dos of " + name, read.value(), todos->size());
      sink_.add(*todos);
    });
  }

  BasecampClient& basecamp_;
  const Context& context_;
  const Project& project_;
  TodoGathering& out_;
  // Changed only on the walk's own thread, as findings are applied.
  TodoSink sink_;
  PartsRead sets_{"the to-do lists", "to-do sets"};
  PartsRead lists_{"the to-dos", "to-do lists"};
  PartsRead listGroups_{"the groups", "to-do lists"};
  PartsRead groups_{"the to-dos", "groups"};
};

bool hasEnabledTodoSet(const Project& project) {
  return std::any_of(project.Dock.begin(), project.Dock.end(), [](const DockItem& item) {
    return item.Name == "todoset" && item.Enabled && !item.URL.empty();
  });
}

// The to-dos kept directly in a to-do set, which only the recordings show.
std::vector<Todo> listless(const std::vector<Todo>& recordings) {
  std::vector<Todo> kept;
  for (const auto& todo : recordings) {
    if (todo.Parent.Type == "Todoset") kept.push_back(todo);
  }
  return kept;
}

}  // namespace

Result<TodoGathering> collectTodos(BasecampClient& basecamp, const Context& context, const Project& project) {
  TodoGathering gathering;
  if (!hasEnabledTodoSet(project)) return gathering;
  const std::int64_t affordable = itemsInPages(kTodoRecordingPages);
  std::vector<Todo> recordings;  // newest first
  auto read = readPages<Todo>(basecamp, context, projectRecordingsURL(basecamp, "Todo", project.ID), recordings,
                              kTodoRecordingPages, [&](const std::vector<Todo>&, const PagesRead& pages) {
                                return pages.total && *pages.total > affordable;
                              });
  if (context.cancelled()) return makeError("request cancelled");
  if (read && !read.value().stopped) {
    std::reverse(recordings.begin(), recordings.end());
    TodoSink(gathering.todos).add(recordings);
    if (read.value().cut) gathering.shortfalls.pagesCut("the project's to-dos", read.value(), recordings.size());
    return gathering;
  }
  // Too long a history to read whole, or no recordings at all: walk the lists instead.
  Status walked = TodoWalk(basecamp, context, project, gathering).run();
  if (context.cancelled()) return makeError("request cancelled");
  if (!walked) return walked.error();
  if (!read) {
    gathering.shortfalls.note(fmt::format("to-dos kept outside to-do lists could not be looked for ({}).",
                                          quotedError(read.error())));
    return gathering;
  }
  std::vector<Todo> outside = listless(recordings);
  std::reverse(outside.begin(), outside.end());
  TodoSink(gathering.todos).add(outside);
  gathering.shortfalls.note(fmt::format(
      "to-dos kept outside to-do lists were looked for only among the newest {} of {} to-dos.", recordings.size(),
      *read.value().total));
  return gathering;
}
