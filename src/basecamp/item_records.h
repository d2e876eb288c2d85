#pragma once
// The Basecamp documents that finding and reading single items needs: one item of any kind (a
// to-do, a message, a document, a card, a schedule entry), its comments, a search hit and the
// cards of a card table's columns. Decoding follows records.h.

#include <cstdint>
#include <string>
#include <vector>

#include "basecamp/records.h"
#include "platform/json_decode.h"

// One step of a card: a small to-do of its own.
struct CardStep {
  std::string Title;
  bool Completed = false;
  std::string DueOn;
  std::vector<Assignee> Assignees;
  template <class Self, class Visitor>
  static void describe(Self& self, Visitor& field) {
    field("title", self.Title);
    field("completed", self.Completed);
    field("due_on", self.DueOn);
    field("assignees", self.Assignees);
  }
};

// Any one recording as its own document describes it. Which fields are set depends on `Type`: the
// text is a to-do's or a schedule entry's `description`, the `content` of the others.
struct ItemDocument {
  std::int64_t ID = 0;
  std::string Type;  // "Todo", "Message", "Document", "Kanban::Card", "Schedule::Entry"
  std::string Title;
  std::string Status;
  std::string AppURL;
  std::string CreatedAt;
  std::string UpdatedAt;
  std::string Content;
  std::string Description;
  bool Completed = false;
  std::string DueOn;
  std::string StartsOn;
  std::string StartsAt;
  std::string EndsAt;
  bool AllDay = false;
  std::vector<Assignee> Assignees;
  std::vector<Assignee> Participants;
  std::vector<CardStep> Steps;
  PersonRef Creator;
  BucketRef Bucket;
  ParentRef Parent;  // a to-do's list, a card's column
  std::int64_t CommentsCount = 0;
  template <class Self, class Visitor>
  static void describe(Self& self, Visitor& field) {
    field("id", self.ID);
    field("type", self.Type);
    field("title", self.Title);
    field("status", self.Status);
    field("app_url", self.AppURL);
    field("created_at", self.CreatedAt);
    field("updated_at", self.UpdatedAt);
    field("content", self.Content);
    field("description", self.Description);
    field("completed", self.Completed);
    field("due_on", self.DueOn);
    field("starts_on", self.StartsOn);
    field("starts_at", self.StartsAt);
    field("ends_at", self.EndsAt);
    field("all_day", self.AllDay);
    field("assignees", self.Assignees);
    field("participants", self.Participants);
    field("steps", self.Steps);
    field("creator", self.Creator);
    field("bucket", self.Bucket);
    field("parent", self.Parent);
    field("comments_count", self.CommentsCount);
  }
};

struct Comment {
  std::int64_t ID = 0;
  std::string Content;
  std::string CreatedAt;
  std::string AppURL;
  PersonRef Creator;
  template <class Self, class Visitor>
  static void describe(Self& self, Visitor& field) {
    field("id", self.ID);
    field("content", self.Content);
    field("created_at", self.CreatedAt);
    field("app_url", self.AppURL);
    field("creator", self.Creator);
  }
};

// One result of the account's search: a recording with an excerpt whose matches are marked <em>.
struct SearchHit {
  std::int64_t ID = 0;
  std::string Type;
  std::string Title;
  std::string AppURL;
  std::string PlainTextContent;
  std::string CreatedAt;
  BucketRef Bucket;
  RecordingRef Parent;
  template <class Self, class Visitor>
  static void describe(Self& self, Visitor& field) {
    field("id", self.ID);
    field("type", self.Type);
    field("title", self.Title);
    field("app_url", self.AppURL);
    field("plain_text_content", self.PlainTextContent);
    field("created_at", self.CreatedAt);
    field("bucket", self.Bucket);
    field("parent", self.Parent);
  }
};

// A column of a card table with the address of its cards.
struct CardTableColumn {
  std::int64_t ID = 0;
  std::string Title;
  std::string Type;  // "Kanban::Triage", "Kanban::Column", "Kanban::NotNowColumn", "Kanban::DoneColumn"
  std::int64_t CardsCount = 0;
  std::string CardsURL;
  template <class Self, class Visitor>
  static void describe(Self& self, Visitor& field) {
    field("id", self.ID);
    field("title", self.Title);
    field("type", self.Type);
    field("cards_count", self.CardsCount);
    field("cards_url", self.CardsURL);
  }
};

struct CardTableColumns {
  std::int64_t ID = 0;
  std::string Title;
  std::string AppURL;
  std::vector<CardTableColumn> Lists;
  template <class Self, class Visitor>
  static void describe(Self& self, Visitor& field) {
    field("id", self.ID);
    field("title", self.Title);
    field("app_url", self.AppURL);
    field("lists", self.Lists);
  }
};

// A card as a column lists it; only the card's own document carries its steps.
struct Card {
  std::int64_t ID = 0;
  std::string Title;
  bool Completed = false;
  std::string DueOn;
  std::string URL;
  std::string AppURL;
  std::vector<Assignee> Assignees;
  std::vector<CardStep> Steps;
  template <class Self, class Visitor>
  static void describe(Self& self, Visitor& field) {
    field("id", self.ID);
    field("title", self.Title);
    field("completed", self.Completed);
    field("due_on", self.DueOn);
    field("url", self.URL);
    field("app_url", self.AppURL);
    field("assignees", self.Assignees);
    field("steps", self.Steps);
  }
};
