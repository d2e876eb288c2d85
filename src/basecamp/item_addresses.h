#pragma once
// Addresses for finding and reading single items: an item named by the address a report printed
// (its `app_url`) or by its API `url`, read back into the item's API addresses; the account's
// search; the cards of a card table's column.

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/result.h"

class BasecampClient;

// The kinds of item that can be read one at a time.
enum class ItemKind { kTodo, kMessage, kDocument, kCard, kScheduleEntry };

struct ItemAddress {
  ItemKind kind = ItemKind::kTodo;
  std::int64_t projectID = 0;
  std::int64_t itemID = 0;
};

// Where the web app and the API live, and the account whose items may be read. `appBase` and
// `apiBase` are origins, optionally followed by a path that every address of theirs begins with.
struct ItemAddressRules {
  std::string_view appBase;
  std::string_view apiBase;
  std::int64_t accountID = 0;
};

// Reads `address`: APP/ACCOUNT/buckets/PROJECT/KIND/ID (a query or a fragment, such as a comment's
// anchor, is ignored) or API/ACCOUNT/buckets/PROJECT/KIND/ID.json, with KIND one of todos,
// messages, documents, card_tables/cards, schedule_entries. Refuses, saying why, an address of
// another origin, another account, another kind of item, or of no one item. Pure.
Result<ItemAddress> parseItemAddress(std::string_view address, const ItemAddressRules& rules);

// The rules of the connected account.
ItemAddressRules itemAddressRules(const BasecampClient& basecamp);

// The item's own document.
std::string itemURL(const BasecampClient& basecamp, const ItemAddress& item);
// The item's comments, oldest first.
std::string itemCommentsURL(const BasecampClient& basecamp, const ItemAddress& item);

// The account's search for `query`; `type` (a recording type, "" for all) and `projectID` (0 for
// every project) narrow it; `perPage` results a page.
std::string searchURL(const BasecampClient& basecamp, std::string_view query, std::string_view type,
                      std::int64_t projectID, std::int64_t perPage);

// The cards of one column of a project's card table, and one card with its steps.
std::string columnCardsURL(const BasecampClient& basecamp, std::int64_t projectID, std::int64_t columnID);
std::string cardURL(const BasecampClient& basecamp, std::int64_t projectID, std::int64_t cardID);
