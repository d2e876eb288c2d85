/*
 * Reads a project's live status and renders it as one text. gatherSnapshot fetches the project,
 * then reads its to-dos, messages, activity and card tables side by side, each task filling only
 * its own slot, and packs them into a SnapshotGathering. renderSnapshot does no reading: it turns
 * that gathering into labelled sections, rendering the one to-do gathering twice, once as open and
 * once as overdue. A section whose read failed becomes a single line that says so, while a failed
 * card-table read fails the whole gathering instead.
 */
#include "reports/status_report.h"

#include <fmt/format.h>

#include <array>
#include <functional>
#include <optional>

#include "basecamp/side_by_side.h"
#include "reports/project_reports.h"
#include "reports/shortfalls.h"
#include "reports/todo_reports.h"

namespace {

// What the snapshot shows of each section.
constexpr std::int64_t kSnapshotTodos = 25;
// Each count goes to both the read and the render of its section, so the two work to the same
// limit.
constexpr std::int64_t kSnapshotMessages = 5;
constexpr std::int64_t kSnapshotDays = 7;
constexpr std::int64_t kSnapshotEntries = 15;

// The name is printed only when text holds an error; a section that was read brings its own
// heading.
struct Section {
  const char* name;
  Result<std::string> text;
};

// A section that could not be read takes one line in its place.
std::string sectionText(const Section& section) {
  if (section.text) return section.text.value();
  return fmt::format("{}: could not be read ({}).\n", section.name, quotedError(section.text.error()));
}

// The text of a section from what was read for it, or the error that kept it from being read.
template <class Read, class Render>
Result<std::string> rendered(const Result<Read>& read, const Render& render) {
  // The read's own error passes through unchanged, so renderSnapshot can return it when every
  // section fails.
  if (!read) return read.error();
  return render(read.value());
}

}  // namespace

// Once the project is read, its sections depend on nothing but it: they are read side by side,
// each into its own place.
Result<SnapshotGathering> gatherSnapshot(BasecampClient& basecamp, const Clock& clock, const Context& context,
                                         std::int64_t projectID) {
  // No thread starts until the project is known; a failed project fetch fails the whole call.
  auto fetched = gatherProject(basecamp, context, projectID);
  if (!fetched) return fetched.error();
  const Project& project = fetched.value();
  // Each optional stays empty until its task emplaces into it; after sideBySide returns all four
  // are dereferenced, which relies on every task having run.
  std::optional<Result<TodoGathering>> todos;
  std::optional<Result<MessagesRead>> messages;
  std::optional<Result<TimelineRead>> activity;
  std::optional<Result<std::vector<CardTableRead>>> cards;
  const std::array<std::function<void()>, 4> sections{
      [&] { todos.emplace(collectTodos(basecamp, context, project)); },
      [&] { messages.emplace(gatherMessages(basecamp, context, project, kSnapshotMessages)); },
      [&] { activity.emplace(gatherActivity(basecamp, clock, context, project, kSnapshotDays, kSnapshotEntries)); },
      [&] { cards.emplace(gatherCardTables(basecamp, context, project)); },
  };
  // The task count is passed as both arguments and index i runs task i; each task writes only its
  // own optional, so no two tasks write the same state.
  sideBySide(sections.size(), sections.size(), [&](std::size_t i) { sections[i](); });
  if (context.cancelled()) return makeError("request cancelled");
  // Card tables have no failure line in the render, so their error fails the gathering; the other
  // three keep theirs inside their Result fields.
  if (!*cards) return cards->error();
  return SnapshotGathering{project, std::move(*todos), std::move(*messages), std::move(*activity),
                           std::move(cards->value())};
}

Result<std::string> renderSnapshot(const SnapshotGathering& snapshot, std::string_view today) {
  const Project& project = snapshot.project;
  // One gathering feeds both to-do sections, so a failed to-do read shows as two failure lines
  // with the same error.
  auto todoSection = [&](bool overdue) {
    return rendered(snapshot.todos, [&](const TodoGathering& todos) {
      return renderTodos(project, todos, overdue, kSnapshotTodos, today);
    });
  };
  auto messages = [&](const MessagesRead& read) { return renderMessages(project, read, kSnapshotMessages); };
  auto activity = [&](const TimelineRead& read) {
    return renderActivity(project, read, kSnapshotDays, kSnapshotEntries);
  };
  std::array<Section, 4> sections{{
      {"Open to-dos", todoSection(false)},
      {"Overdue to-dos", todoSection(true)},
      {"Recent messages", rendered(snapshot.messages, messages)},
      {"Recent activity", rendered(snapshot.activity, activity)},
  }};
  // Card tables are not counted here; when all four sections failed, the error returned is the
  // open to-dos' one.
  bool allFailed = true;
  for (const auto& section : sections) allFailed = allFailed && !section.text;
  if (allFailed) return sections[0].text.error();
  std::string text = fmt::format("LIVE BASECAMP STATUS\nProject: {} [ID {}]\n{}\n\n{}\n\n", project.Name, project.ID,
                                 sectionText(sections[0]), sectionText(sections[1]));
  // As the tests show, with no card tables nothing is added, not even the blank lines between
  // sections.
  if (auto cards = renderCardTables(snapshot.cardTables)) text += *cards + "\n\n";
  return text + fmt::format("{}\n\n{}", sectionText(sections[2]), sectionText(sections[3]));
}
