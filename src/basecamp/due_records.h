#pragma once
// The documents of Basecamp's account-wide "what is due" endpoints: the connected person's
// assignments, the account's overdue to-dos and its upcoming schedule. Decoded as records.h says:
// unknown keys ignored, absent keys and null leaving zero values.

#include <cstdint>
#include <string>
#include <vector>

#include "basecamp/records.h"
#include "platform/json_decode.h"

// A project as the account-wide reports name it.
struct ProjectRef {
  std::int64_t ID = 0;
  std::string Name;
  std::string AppURL;
  template <class Self, class Visitor>
  static void describe(Self& self, Visitor& field) {
    field("id", self.ID);
    field("name", self.Name);
    field("app_url", self.AppURL);
  }
};

// What an assignment belongs to: a to-do list, or the card of a step.
struct AssignmentParent {
  std::int64_t ID = 0;
  std::string Title;
  std::string AppURL;
  template <class Self, class Visitor>
  static void describe(Self& self, Visitor& field) {
    field("id", self.ID);
    field("title", self.Title);
    field("app_url", self.AppURL);
  }
};

// A card step nested under its card in the assignments.
struct AssignmentStep {
  std::int64_t ID = 0;
  std::string Type;
  std::string Content;
  std::string DueOn;
  std::string AppURL;
  bool Completed = false;
  std::vector<Assignee> Assignees;
  template <class Self, class Visitor>
  static void describe(Self& self, Visitor& field) {
    field("id", self.ID);
    field("type", self.Type);
    field("content", self.Content);
    field("due_on", self.DueOn);
    field("app_url", self.AppURL);
    field("completed", self.Completed);
    field("assignees", self.Assignees);
  }
};

// Something assigned to someone with a date: a to-do, a card or a card step. The assignments
// name it by `content` and a lowercase `type` ("todo"); the schedule's assignables are
// recordings, with a `title` and a type such as "Todo" or "Kanban::Card" (whose `content` is HTML).
struct Assignment {
  std::int64_t ID = 0;
  std::string Type;
  std::string Title;
  std::string Content;
  std::string AppURL;
  std::string StartsOn;
  std::string DueOn;
  bool Completed = false;
  ProjectRef Bucket;
  AssignmentParent Parent;
  std::vector<Assignee> Assignees;
  std::vector<AssignmentStep> Children;
  template <class Self, class Visitor>
  static void describe(Self& self, Visitor& field) {
    field("id", self.ID);
    field("type", self.Type);
    field("title", self.Title);
    field("content", self.Content);
    field("app_url", self.AppURL);
    field("starts_on", self.StartsOn);
    field("due_on", self.DueOn);
    field("completed", self.Completed);
    field("bucket", self.Bucket);
    field("parent", self.Parent);
    field("assignees", self.Assignees);
    field("children", self.Children);
  }
};

// /my/assignments.json: the connected person's open assignments, those marked priority apart.
struct MyAssignments {
  std::vector<Assignment> Priorities;
  std::vector<Assignment> NonPriorities;
  template <class Self, class Visitor>
  static void describe(Self& self, Visitor& field) {
    field("priorities", self.Priorities);
    field("non_priorities", self.NonPriorities);
  }
};

// /reports/todos/overdue.json: every overdue to-do of the account, grouped by how late it is.
struct OverdueTodos {
  std::vector<Todo> UnderAWeekLate;
  std::vector<Todo> OverAWeekLate;
  std::vector<Todo> OverAMonthLate;
  std::vector<Todo> OverThreeMonthsLate;
  template <class Self, class Visitor>
  static void describe(Self& self, Visitor& field) {
    field("under_a_week_late", self.UnderAWeekLate);
    field("over_a_week_late", self.OverAWeekLate);
    field("over_a_month_late", self.OverAMonthLate);
    field("over_three_months_late", self.OverThreeMonthsLate);
  }
};

// One schedule entry, or one occurrence of a recurring entry.
struct ScheduleEntry {
  std::int64_t ID = 0;
  std::string Summary;
  std::string Description;
  std::string StartsAt;
  std::string EndsAt;
  bool AllDay = false;
  std::string AppURL;
  ProjectRef Bucket;
  std::vector<Assignee> Participants;
  template <class Self, class Visitor>
  static void describe(Self& self, Visitor& field) {
    field("id", self.ID);
    field("summary", self.Summary);
    field("description", self.Description);
    field("starts_at", self.StartsAt);
    field("ends_at", self.EndsAt);
    field("all_day", self.AllDay);
    field("app_url", self.AppURL);
    field("bucket", self.Bucket);
    field("participants", self.Participants);
  }
};

// /reports/schedules/upcoming.json: what happens and what is due within a window of dates.
struct UpcomingSchedule {
  std::vector<ScheduleEntry> ScheduleEntries;
  std::vector<ScheduleEntry> RecurringOccurrences;
  std::vector<Assignment> Assignables;
  template <class Self, class Visitor>
  static void describe(Self& self, Visitor& field) {
    field("schedule_entries", self.ScheduleEntries);
    field("recurring_schedule_entry_occurrences", self.RecurringOccurrences);
    field("assignables", self.Assignables);
  }
};
