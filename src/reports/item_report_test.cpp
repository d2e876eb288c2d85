#include "reports/item_report.h"

#include <gtest/gtest.h>

namespace {

ItemDocument item(std::string type, std::string title) {
  ItemDocument d;
  d.Type = std::move(type);
  d.Title = std::move(title);
  // "active" adds no status suffix to the title line.
  d.Status = "active";
  d.AppURL = "https://app/i/1";
  d.Bucket.Name = "Apollo";
  d.Creator.Name = "Dana Reyes";
  // Only the date part appears in the "Created by" line.
  d.CreatedAt = "2026-03-01T09:00:00.000-05:00";
  return d;
}

Comment comment(std::string who, std::string at, std::string content) {
  Comment c;
  c.Creator.Name = std::move(who);
  c.CreatedAt = std::move(at);
  c.Content = std::move(content);
  return c;
}

ItemDocument todo() {
  ItemDocument d = item("Todo", "Book the venue");
  d.Parent.Title = "Launch";
  d.DueOn = "2026-03-20";
  d.Assignees = {{"Maya Chen", ""}, {"Omar Haddad", ""}};
  // The entity in the description is expected to come out decoded, as "&", in the body.
  d.Description = "<div>Two rooms &amp; a stage</div>";
  return d;
}

ItemDocument card() {
  ItemDocument d = item("Kanban::Card", "Fix footer");
  d.Parent.Title = "Doing";
  d.Completed = true;
  // One done step without extras and one open step with a due date and an assignee, so both forms
  // of step line appear.
  d.Steps = {{"Draft", true, "", {}}, {"Review", false, "2026-03-22", {{"Lena Novak", ""}}}};
  return d;
}

ItemDocument entry(bool allDay) {
  ItemDocument d = item("Schedule::Entry", "Launch party");
  // The archived status is shown in parentheses after the title.
  d.Status = "archived";
  d.AllDay = allDay;
  d.StartsAt = "2026-03-20T18:00:00.000-05:00";
  // For all-day, the end is the next midnight, so the dates differ and "to 2026-03-21" appears.
  // For timed, the end is later the same day, so both times appear.
  d.EndsAt = allDay ? "2026-03-21T00:00:00.000-05:00" : "2026-03-20T22:30:00.000-05:00";
  d.Participants = {{"Maya Chen", ""}};
  return d;
}

TEST(RenderItem, Table) {
  const std::string head = "  https://app/i/1\nProject: Apollo";
  const std::string by = "Created by Dana Reyes on 2026-03-01\n";
  struct Row {
    const char* name;
    ItemDocument item;
    std::vector<Comment> comments;
    std::int64_t limit;
    const char* incomplete;
    std::string text;
  };
  // The first row's comments are given newest first and must come out oldest first. The second
  // row's content equals its title, and since a to-do's body is its description, it produces no
  // body. The limit-1 row keeps only the later comment.
  const Row rows[] = {
      {"a to-do with its comments, newest last",
       todo(),
       {comment("Omar Haddad", "2026-03-03T10:00:00Z", "<p>Booked</p>"), comment("Maya Chen", "2026-03-02T10:00:00Z", "Which one?")},
       20, nullptr,
       "To-do — Book the venue\n" + head + " — list Launch\nOpen — due 2026-03-20 — assigned to Maya Chen, Omar Haddad\n" +
           by + "\nTwo rooms & a stage\n\nComments (2), newest last:\n- Maya Chen — 2026-03-02\n  Which one?\n"
           "- Omar Haddad — 2026-03-03\n  Booked\n"},
      {"a to-do's content is its title, not its text",
       [] {
         ItemDocument d = item("Todo", "Plan");
         d.Content = "Plan";
         return d;
       }(),
       {}, 20, nullptr,
       "To-do — Plan\n" + head + "\nOpen — due no due date\n" + by + "\nComments (0):\nNo comments found.\n"},
      {"the limit keeps the newest",
       item("Message", "Kick-off"),
       {comment("A", "2026-03-02T10:00:00Z", "old"), comment("B", "2026-03-03T10:00:00Z", "new")},
       1, nullptr,
       "Message — Kick-off\n" + head + "\n" + by + "\nComments (the last 1 of 2), newest last:\n- B — 2026-03-03\n  new\n"},
      {"a completed card and its steps",
       card(), {}, 20, nullptr,
       "Card — Fix footer\n" + head + " — column Doing\nCompleted — due no due date\nSteps: 1/2 done\n  [x] Draft\n"
           "  [ ] Review — due 2026-03-22 — Lena Novak\n" + by + "\nComments (0):\nNo comments found.\n"},
      {"an archived schedule entry",
       entry(false), {}, 20, nullptr,
       "Schedule entry — Launch party (archived)\n" + head + "\nWhen: 2026-03-20 18:00 to 2026-03-20 22:30\n"
           "With: Maya Chen\n" + by + "\nComments (0):\nNo comments found.\n"},
      {"an all-day entry, comments not read",
       entry(true), {}, 20, "the comments could not be read (Basecamp 503).",
       "Schedule entry — Launch party (archived)\n" + head + "\nWhen: 2026-03-20 to 2026-03-21 (all day)\n"
           "With: Maya Chen\n" + by + "\nComments (0):\nNo comments found.\n"
           "Incomplete: the comments could not be read (Basecamp 503).\n"},
  };
  for (const auto& row : rows) {
    // The fields are, in order, the item, its comments and empty shortfalls.
    ItemRead read{row.item, row.comments, {}};
    // The note is added only for the row that expects an "Incomplete:" line at the end.
    if (row.incomplete != nullptr) read.shortfalls.note(row.incomplete);
    EXPECT_EQ(renderItem(read, row.limit), row.text) << row.name;
  }
}

}  // namespace
