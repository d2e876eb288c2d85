#pragma once
// The Basecamp documents as the reports read them. Dates and timestamps stay texts, exactly as
// Basecamp sends them. Decoding follows json_decode.h: unknown keys are ignored, absent keys and
// null leave zero values, a value of the wrong type fails the whole fetch.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/json_decode.h"

struct BucketRef {
  std::int64_t ID = 0;
  std::string Name;
  template <class Self, class Visitor>
  static void describe(Self& self, Visitor& field) {
    field("id", self.ID);
    field("name", self.Name);
  }
};

struct PersonRef {
  std::string Name;
  template <class Self, class Visitor>
  static void describe(Self& self, Visitor& field) {
    field("name", self.Name);
  }
};

struct Assignee {
  std::string Name;
  std::string Email;
  template <class Self, class Visitor>
  static void describe(Self& self, Visitor& field) {
    field("name", self.Name);
    field("email_address", self.Email);
  }
};

struct ParentRef {
  std::int64_t ID = 0;
  std::string Title;
  std::string Type;  // "Todolist" for a list or a group, "Todoset" for a to-do kept outside lists
  std::string URL;
  template <class Self, class Visitor>
  static void describe(Self& self, Visitor& field) {
    field("id", self.ID);
    field("title", self.Title);
    field("type", self.Type);
    field("url", self.URL);
  }
};

struct RecordingRef {
  std::string Title;
  std::string Type;
  std::string AppURL;
  template <class Self, class Visitor>
  static void describe(Self& self, Visitor& field) {
    field("title", self.Title);
    field("type", self.Type);
    field("app_url", self.AppURL);
  }
};

// One entry of a project's dock: a tool the project has, such as its to-do set.
struct DockItem {
  std::string Name;
  std::string Title;
  std::int64_t ID = 0;
  std::string URL;
  std::string AppURL;
  bool Enabled = false;
  template <class Self, class Visitor>
  static void describe(Self& self, Visitor& field) {
    field("name", self.Name);
    field("title", self.Title);
    field("id", self.ID);
    field("url", self.URL);
    field("app_url", self.AppURL);
    field("enabled", self.Enabled);
  }
};

struct Project {
  std::int64_t ID = 0;
  std::string Name;
  std::string Description;
  std::string Status;
  std::string AppURL;
  std::string CreatedAt;
  std::string UpdatedAt;
  std::vector<DockItem> Dock;
  template <class Self, class Visitor>
  static void describe(Self& self, Visitor& field) {
    field("id", self.ID);
    field("name", self.Name);
    field("description", self.Description);
    field("status", self.Status);
    field("app_url", self.AppURL);
    field("created_at", self.CreatedAt);
    field("updated_at", self.UpdatedAt);
    field("dock", self.Dock);
  }
};

struct TodoList {
  std::int64_t ID = 0;
  std::string Name;
  std::string Description;
  std::string URL;
  // Where the list's to-dos are; `URL` is the list document itself.
  std::string TodosURL;
  // Where the list's groups are: lists nested in it, whose to-dos its own `todos_url` leaves out.
  std::string GroupsURL;
  std::string AppURL;
  BucketRef Bucket;
  template <class Self, class Visitor>
  static void describe(Self& self, Visitor& field) {
    field("id", self.ID);
    field("name", self.Name);
    field("description", self.Description);
    field("url", self.URL);
    field("todos_url", self.TodosURL);
    field("groups_url", self.GroupsURL);
    field("app_url", self.AppURL);
    field("bucket", self.Bucket);
  }
};

struct Todo {
  std::int64_t ID = 0;
  std::string Content;
  std::string Description;
  bool Completed = false;
  std::string DueOn;
  std::string StartsOn;
  std::string AppURL;
  std::string CreatedAt;
  std::string UpdatedAt;
  std::vector<Assignee> Assignees;
  BucketRef Bucket;
  ParentRef Parent;
  template <class Self, class Visitor>
  static void describe(Self& self, Visitor& field) {
    field("id", self.ID);
    field("content", self.Content);
    field("description", self.Description);
    field("completed", self.Completed);
    field("due_on", self.DueOn);
    field("starts_on", self.StartsOn);
    field("app_url", self.AppURL);
    field("created_at", self.CreatedAt);
    field("updated_at", self.UpdatedAt);
    field("assignees", self.Assignees);
    field("bucket", self.Bucket);
    field("parent", self.Parent);
  }
};

struct Message {
  std::int64_t ID = 0;
  std::string Subject;
  std::string Content;
  std::string AppURL;
  std::string CreatedAt;
  std::string UpdatedAt;
  PersonRef Creator;
  BucketRef Bucket;
  template <class Self, class Visitor>
  static void describe(Self& self, Visitor& field) {
    field("id", self.ID);
    field("subject", self.Subject);
    field("content", self.Content);
    field("app_url", self.AppURL);
    field("created_at", self.CreatedAt);
    field("updated_at", self.UpdatedAt);
    field("creator", self.Creator);
    field("bucket", self.Bucket);
  }
};

struct Event {
  std::int64_t ID = 0;
  std::string Action;
  std::string CreatedAt;
  std::string Summary;
  std::string AppURL;
  PersonRef Creator;
  BucketRef Bucket;
  RecordingRef Recording;
  template <class Self, class Visitor>
  static void describe(Self& self, Visitor& field) {
    field("id", self.ID);
    field("action", self.Action);
    field("created_at", self.CreatedAt);
    field("summary", self.Summary);
    field("app_url", self.AppURL);
    field("creator", self.Creator);
    field("bucket", self.Bucket);
    field("recording", self.Recording);
  }
};

// One entry of a project's timeline, newest first: something someone did.
struct TimelineEntry {
  std::int64_t ID = 0;
  std::string CreatedAt;
  std::string Kind;
  std::string Action;
  std::string Title;
  std::string SummaryExcerpt;
  std::string AppURL;
  PersonRef Creator;
  template <class Self, class Visitor>
  static void describe(Self& self, Visitor& field) {
    field("id", self.ID);
    field("created_at", self.CreatedAt);
    field("kind", self.Kind);
    field("action", self.Action);
    field("title", self.Title);
    field("summary_excerpt", self.SummaryExcerpt);
    field("app_url", self.AppURL);
    field("creator", self.Creator);
  }
};

// A column of a card table, with how many cards it holds.
struct CardColumn {
  std::int64_t ID = 0;
  std::string Title;
  std::string Type;  // "Kanban::Triage", "Kanban::Column", "Kanban::NotNowColumn", "Kanban::DoneColumn"
  std::int64_t CardsCount = 0;
  template <class Self, class Visitor>
  static void describe(Self& self, Visitor& field) {
    field("id", self.ID);
    field("title", self.Title);
    field("type", self.Type);
    field("cards_count", self.CardsCount);
  }
};

// The card table document: its columns in order.
struct CardTableDocument {
  std::string Title;
  std::vector<CardColumn> Lists;
  template <class Self, class Visitor>
  static void describe(Self& self, Visitor& field) {
    field("title", self.Title);
    field("lists", self.Lists);
  }
};

// The to-do set document; only the address of its lists is read.
struct TodoSetDocument {
  std::string TodolistsURL;
  template <class Self, class Visitor>
  static void describe(Self& self, Visitor& field) {
    field("todolists_url", self.TodolistsURL);
  }
};

// The message board document; only the address of its messages is read.
struct MessageBoardDocument {
  std::string MessagesURL;
  template <class Self, class Visitor>
  static void describe(Self& self, Visitor& field) {
    field("messages_url", self.MessagesURL);
  }
};
