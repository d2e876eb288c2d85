/*
 * Table tests for the search report: validating requests, cutting excerpts and rendering results.
 * The hit helper fills in a fixed project and address, so only the kind, title, content and parent
 * vary from row to row.
 */
#include "reports/search_report.h"

#include <gtest/gtest.h>

namespace {

// Every hit gets the project Apollo and the same address, so the expected texts differ only in
// what the rows give.
SearchHit hit(std::string type, std::string title, std::string excerpt, std::string parent = "") {
  SearchHit h;
  h.Type = std::move(type);
  h.Title = std::move(title);
  h.PlainTextContent = std::move(excerpt);
  h.Bucket.Name = "Apollo";
  h.Parent.Title = std::move(parent);
  h.AppURL = "https://app/r/1";
  return h;
}

// Each row expects either a spelling of the type or an error text, and a null error marks an
// accepted row.
TEST(CheckedSearch, Table) {
  struct Row {
    const char* name;
    SearchRequest given;
    const char* type;   // spelled as sent, when accepted
    const char* error;  // when refused
  };
  const Row rows[] = {
      {"every kind", {" contract ", "", 0, 20}, "", nullptr},
      {"a type in another letter case", {"contract", "kanban::card", 0, 20}, "Kanban::Card", nullptr},
      {"blank query", {" \t", "", 0, 20}, nullptr, "query is required"},
      {"unknown type", {"contract", "Project", 0, 20}, nullptr,
       "type \"Project\" is not one of Todo, Message, Comment, Document, Kanban::Card, Schedule::Entry, Attachment, "
       "Chat::Transcript, Question, Circle (or empty, for every kind)"},
  };
  for (const auto& row : rows) {
    auto checked = checkedSearch(row.given);
    // An error row stops after comparing the message, because a refused result has no value to
    // check.
    if (row.error != nullptr) {
      ASSERT_FALSE(checked) << row.name;
      EXPECT_EQ(checked.error().text, row.error) << row.name;
      continue;
    }
    ASSERT_TRUE(checked) << row.name;
    EXPECT_EQ(checked.value().query, "contract") << row.name;
    EXPECT_EQ(checked.value().type, row.type) << row.name;
  }
}

TEST(SearchExcerpt, Table) {
  struct Row {
    const char* name;
    const char* content;
    std::size_t limit;
    const char* excerpt;
  };
  // The cut row's "é" takes two bytes starting at the fourth, so a 4-byte limit would split it and
  // the excerpt stops at "caf".
  const Row rows[] = {
      {"highlights go, entities read", "the <em>contract</em> &amp; terms", 200, "the contract & terms"},
      {"lines folded", "one\n\n two", 200, "one two"},
      {"cut at a character boundary", "caf\xc3\xa9 au lait", 4, "caf…"},
      {"cut without a trailing blank", "ab cd", 3, "ab…"},
      {"empty", "", 200, ""},
  };
  for (const auto& row : rows) EXPECT_EQ(searchExcerpt(row.content, row.limit), row.excerpt) << row.name;
}

TEST(RenderSearch, Table) {
  struct Row {
    const char* name;
    SearchRequest request;
    std::vector<SearchHit> hits;
    bool cut;
    const char* text;
  };
  const Row rows[] = {
      {"hits with kind, project, address and excerpt",
       {"contract", "", 0, 20},
       {hit("Document", "Venue contract", "The <em>contract</em> is signed"), hit("Comment", "", "Sent the contract",
                                                                                "Book the venue")},
       false,
       "Search for \"contract\" — 2 results\n"
       "- Document — Venue contract — Apollo\n  https://app/r/1\n  The contract is signed\n"
       "- Comment — on Book the venue — Apollo\n  https://app/r/1\n  Sent the contract\n"},
      {"narrowed, more than the limit",
       {"plan", "Todo", 7, 1},
       {hit("Todo", "Plan", ""), hit("Todo", "Plan B", "")},
       false,
       "Search for \"plan\" (type Todo, project 7) — 1 result\n- To-do — Plan — Apollo\n  https://app/r/1\n"
       "More results exist: narrow the search to one kind or one project, or ask for more (at most 50).\n"},
      {"nothing found", {"zebra", "", 0, 20}, {}, false, "Search for \"zebra\" — 0 results\nNo results found.\n"},
  };
  for (const auto& row : rows) {
    // The page information starts defaulted, and only the cut flag is set from the row.
    SearchRead read{row.hits, {}};
    read.pages.cut = row.cut;
    EXPECT_EQ(renderSearch(row.request, read), row.text) << row.name;
  }
}

}  // namespace
