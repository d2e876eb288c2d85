#pragma once
// One item read whole: a to-do, a message, a document, a card or a schedule entry with its text,
// its state and its comments, for the question "what did people say on this?".

#include <cstdint>
#include <string>
#include <vector>

#include "basecamp/api_client.h"
#include "basecamp/item_addresses.h"
#include "basecamp/item_records.h"
#include "platform/context.h"
#include "platform/result.h"
#include "reports/shortfalls.h"

// At most this many pages of comments are read (795 comments).
inline constexpr std::int64_t kCommentPages = 10;

struct ItemRead {
  ItemDocument item;
  std::vector<Comment> comments;  // oldest first
  Shortfalls shortfalls;
};

// The item's document and its comments, read side by side. Fails when the item cannot be read;
// comments that cannot be read are a shortfall.
Result<ItemRead> gatherItem(BasecampClient& basecamp, const Context& context, const ItemAddress& address);

// The item's kind, title and address, where it is kept, its state (who, when, due, done, steps),
// its text as plain text, then its last `limit` comments, newest last, and the shortfalls. Pure.
std::string renderItem(const ItemRead& read, std::int64_t limit);
