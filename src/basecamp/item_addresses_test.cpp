/*
 * Table-driven tests of parseItemAddress. Each Accepted row must parse to its kind, project and
 * item, and each Refused row must fail with an error containing its phrase. kRules has separate
 * app and API origins. kFakeRules shares one origin, with the app under a path that ends in a
 * slash. Each row carries a name so that a failure says which case broke.
 */
#include "basecamp/item_addresses.h"

#include <gtest/gtest.h>

namespace {

// 5550001 is the account named by every accepted address; the "another account" row tests 999
// against it.
const ItemAddressRules kRules{"https://3.basecamp.com", "https://3.basecampapi.com", 5550001};
// The demo's fake serves the web app's addresses under a path on its own origin.
const ItemAddressRules kFakeRules{"http://127.0.0.1:3200/app/", "http://127.0.0.1:3200", 5550001};

TEST(ParseItemAddress, Accepted) {
  struct Row {
    const char* name;
    const ItemAddressRules* rules;
    const char* address;
    ItemKind kind;
    std::int64_t project;
    std::int64_t item;
  };
  // The rows cover trimmed blanks, an ignored query and fragment, a capitalised host, the
  // two-segment card kind, ".json" being stripped under the API base, and both branches of
  // kFakeRules, where the API base also covers the app's path.
  const Row rows[] = {
      {"a to-do's app_url", &kRules, "https://3.basecamp.com/5550001/buckets/7/todos/42", ItemKind::kTodo, 7, 42},
      {"a comment's anchor and a query", &kRules, "https://3.basecamp.com/5550001/buckets/7/messages/9?x=1#__recording_5",
       ItemKind::kMessage, 7, 9},
      {"host in capitals, blanks around", &kRules, "  https://3.BASECAMP.com/5550001/buckets/7/documents/3 ",
       ItemKind::kDocument, 7, 3},
      {"a card", &kRules, "https://3.basecamp.com/5550001/buckets/7/card_tables/cards/11", ItemKind::kCard, 7, 11},
      {"an API url", &kRules, "https://3.basecampapi.com/5550001/buckets/7/schedule_entries/8.json",
       ItemKind::kScheduleEntry, 7, 8},
      {"the app under a path", &kFakeRules, "http://127.0.0.1:3200/app/5550001/buckets/7/todos/42", ItemKind::kTodo, 7,
       42},
      {"the API on the same origin", &kFakeRules, "http://127.0.0.1:3200/5550001/buckets/7/card_tables/cards/5.json",
       ItemKind::kCard, 7, 5},
  };
  for (const auto& row : rows) {
    auto parsed = parseItemAddress(row.address, *row.rules);
    // ASSERT stops the test at the first row that fails to parse, before value() is read, and
    // prints the error text to show why.
    ASSERT_TRUE(parsed) << row.name << ": " << parsed.error().text;
    EXPECT_EQ(parsed.value().kind, row.kind) << row.name;
    EXPECT_EQ(parsed.value().projectID, row.project) << row.name;
    EXPECT_EQ(parsed.value().itemID, row.item) << row.name;
  }
}

TEST(ParseItemAddress, Refused) {
  // Only a prefix is given, because matching is by substring; the API base that follows in the
  // message is left unchecked.
  const std::string elsewhere = "only addresses of the Basecamp web app https://3.basecamp.com or of its API";
  const std::string notOne = "not the address of one item";
  struct Row {
    const char* name;
    const char* address;
    std::string says;
  };
  // "A host that only begins alike" checks that origins are compared whole. "An app address with
  // .json" fails as not one item because "42.json" is no number. "An API address without .json"
  // fails as elsewhere because it lies under neither base.
  const Row rows[] = {
      {"empty", " ", "url is required"},
      {"another host", "https://evil.example/5550001/buckets/7/todos/42", elsewhere},
      {"another scheme", "http://3.basecamp.com/5550001/buckets/7/todos/42", elsewhere},
      {"a host that only begins alike", "https://3.basecamp.com.evil.example/5550001/buckets/7/todos/42", elsewhere},
      {"not an address", "todos/42", elsewhere},
      {"another account", "https://3.basecamp.com/999/buckets/7/todos/42",
       "it belongs to Basecamp account 999, not to the connected account 5550001"},
      {"a to-do list", "https://3.basecamp.com/5550001/buckets/7/todolists/42",
       "\"todolists\" is not a kind of item that can be read"},
      {"a project", "https://3.basecamp.com/5550001/projects/7", notOne},
      {"no ID", "https://3.basecamp.com/5550001/buckets/7/todos/", notOne},
      {"an ID that is not a number", "https://3.basecamp.com/5550001/buckets/7/todos/4x2", notOne},
      {"an app address with .json", "https://3.basecamp.com/5550001/buckets/7/todos/42.json", notOne},
      {"an API address without .json", "https://3.basecampapi.com/5550001/buckets/7/todos/42", elsewhere},
  };
  // Every refused row runs against kRules; kFakeRules has no refusal case.
  for (const auto& row : rows) {
    auto parsed = parseItemAddress(row.address, kRules);
    ASSERT_FALSE(parsed) << row.name;
    // Comparing find against npos checks containment, not equality, so each expected text may be
    // any part of the message.
    EXPECT_NE(parsed.error().text.find(row.says), std::string::npos) << row.name << ": " << parsed.error().text;
  }
}

}  // namespace
