#pragma once
// The account's search: what Basecamp finds for a query, anywhere or in one project, one kind of
// recording or all.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "basecamp/api_client.h"
#include "basecamp/item_records.h"
#include "platform/context.h"
#include "platform/result.h"

// The most results one search shows: Basecamp's own page size.
inline constexpr std::int64_t kSearchLimitMax = 50;

// The recording types the search can be narrowed to, as Basecamp names them.
inline constexpr std::array<std::string_view, 10> kSearchTypes = {
    "Todo", "Message", "Comment", "Document", "Kanban::Card", "Schedule::Entry", "Attachment", "Chat::Transcript",
    "Question", "Circle"};

struct SearchRequest {
  std::string query;
  std::string type;  // one of kSearchTypes, or "" for every kind
  std::int64_t projectID = 0;  // 0: every project
  std::int64_t limit = 0;
};

// The request with its query trimmed and its type spelled as Basecamp spells it (any letter case
// is taken); refuses a blank query or an unknown type. Pure.
Result<SearchRequest> checkedSearch(SearchRequest request);

struct SearchRead {
  std::vector<SearchHit> hits;
  PagesRead pages;
};

// One page of results, up to the request's limit (at most kSearchLimitMax); a limit of 0 or below
// still asks, for one.
Result<SearchRead> gatherSearch(BasecampClient& basecamp, const Context& context, const SearchRequest& request);

// A header with the count, then per hit its kind, title and project, its address, and a short
// plain-text excerpt. Pure.
std::string renderSearch(const SearchRequest& request, const SearchRead& read);

// The hit's excerpt as one line of plain text (highlights and other markup removed), cut at a
// character boundary after at most `limit` bytes, "…" marking the cut. Pure.
std::string searchExcerpt(std::string_view plainTextContent, std::size_t limit);
