#include "reports/status_report.h"

#include <fmt/format.h>

#include <array>

#include "reports/card_table_report.h"
#include "reports/local_time.h"
#include "reports/message_reports.h"
#include "reports/project_reports.h"
#include "reports/shortfalls.h"
#include "reports/todo_reports.h"

namespace {

struct Section {
  const char* name;
  Result<std::string> text;
};

// A section that could not be read takes one line in its place.
std::string sectionText(const Section& section) {
  if (section.text) return section.text.value();
  return fmt::format("{}: could not be read ({}).\n", section.name, quotedError(section.text.error()));
}

}  // namespace

Result<std::string> toolStatus(App& app, const Context& context, std::int64_t projectID) {
  auto fetched = getProject(app, context, projectID);
  if (!fetched) return fetched.error();
  const Project& project = fetched.value();
  // The to-dos are gathered once; both to-do sections are cut from that one gathering.
  auto todos = collectTodos(app, context, project);
  std::string today = localDate(*app.clock);
  auto todoSection = [&](bool overdue) -> Result<std::string> {
    if (!todos) return todos.error();
    return renderTodos(project, todos.value(), overdue, 25, today);
  };
  std::array<Section, 4> sections{{
      {"Open to-dos", todoSection(false)},
      {"Overdue to-dos", todoSection(true)},
      {"Recent messages", projectMessages(app, context, project, 5)},
      {"Recent activity", projectActivity(app, context, project, 7, 15)},
  }};
  auto cards = cardTableSection(app, context, project);
  if (context.cancelled()) return makeError("request cancelled");
  if (!cards) return cards.error();
  bool allFailed = true;
  for (const auto& section : sections) allFailed = allFailed && !section.text;
  if (allFailed) return sections[0].text.error();
  std::string text = fmt::format("LIVE BASECAMP STATUS\nProject: {} [ID {}]\n{}\n\n{}\n\n", project.Name, project.ID,
                                 sectionText(sections[0]), sectionText(sections[1]));
  if (cards.value()) text += *cards.value() + "\n\n";
  return text + fmt::format("{}\n\n{}", sectionText(sections[2]), sectionText(sections[3]));
}
