/*
 * Checks, fetches and renders Basecamp search results. checkedSearch normalises a request first:
 * it trims the query and gives the type Basecamp's own spelling. gatherSearch then reads one page
 * of hits sized by the request's limit. renderSearch turns those hits into a header, one block per
 * hit and a closing note when more results exist. typeList, narrowing and hitLine are helpers that
 * build parts of that text.
 */
#include "reports/search_report.h"

#include <fmt/format.h>

#include <algorithm>

#include "basecamp/item_addresses.h"
#include "platform/ascii.h"
#include "platform/quote.h"
#include "platform/unicode.h"
#include "reports/recording_kinds.h"
#include "reports/report_helpers.h"
#include "reports/strip_html.h"

namespace {

// Long enough to tell a hit by, short enough that 50 hits stay readable.
constexpr std::size_t kExcerptLimit = 200;

// Joins kSearchTypes in their declared order with ", ", for the error message that refuses an
// unknown type.
std::string typeList() {
  std::string list;
  for (auto type : kSearchTypes) {
    if (!list.empty()) list += ", ";
    list += type;
  }
  return list;
}

std::string narrowing(const SearchRequest& request) {
  std::string text;
  if (!request.type.empty()) text += fmt::format("type {}", request.type);
  if (request.projectID != 0) text += fmt::format("{}project {}", text.empty() ? "" : ", ", request.projectID);
  return text.empty() ? text : fmt::format(" ({})", text);
}

// "Card — Fix the footer — Website Refresh"; a comment is named by what it comments on.
std::string hitLine(const SearchHit& hit) {
  // A hit with no title of its own, such as a comment, is named by its parent, so a comment on
  // "Book the venue" shows as "on Book the venue". It falls back to "(untitled)" only when both
  // titles are blank.
  std::string title = foldSpace(hit.Title);
  if (title.empty() && !hit.Parent.Title.empty()) title = fmt::format("on {}", foldSpace(hit.Parent.Title));
  std::string line = fmt::format("- {} — {}", kindLabel(hit.Type), title.empty() ? "(untitled)" : title);
  if (!hit.Bucket.Name.empty()) line += fmt::format(" — {}", hit.Bucket.Name);
  return line + "\n";
}

}  // namespace

// Trimming happens before the emptiness check, so a query made only of blanks and tabs is refused.
Result<SearchRequest> checkedSearch(SearchRequest request) {
  request.query = std::string(trimSpace(request.query));
  if (request.query.empty()) return makeError("query is required");
  // An empty type means every kind and is passed through unchecked.
  if (request.type.empty()) return request;
  for (auto type : kSearchTypes) {
    // A case-insensitive match is replaced by the list's spelling, so "kanban::card" becomes
    // "Kanban::Card" before it is sent.
    if (equalsIgnoringCase(type, request.type)) {
      request.type = std::string(type);
      return request;
    }
  }
  return makeError(fmt::format("type {} is not one of {} (or empty, for every kind)", quote(request.type), typeList()));
}

Result<SearchRead> gatherSearch(BasecampClient& basecamp, const Context& context, const SearchRequest& request) {
  // Clamping gives a page size between 1 and 50, so a limit of 0 or below still asks for one hit
  // and a limit of 80 asks for 50.
  const std::int64_t perPage = std::clamp<std::int64_t>(request.limit, 1, kSearchLimitMax);
  SearchRead read;
  auto fetched = readPages(basecamp, context, searchURL(basecamp, request.query, request.type, request.projectID, perPage),
                           read.hits, 1);
  if (!fetched) return fetched.error();
  // The page information is kept so renderSearch can tell when Basecamp had more than was read.
  read.pages = fetched.value();
  return read;
}

// Markup is stripped before the length check, so the limit counts visible text, not tags. A cut
// falls on a character boundary, and the trailing blank is trimmed before "…" is added: "ab cd"
// with limit 3 becomes "ab…".
std::string searchExcerpt(std::string_view plainTextContent, std::size_t limit) {
  std::string text = stripHTML(plainTextContent);
  if (text.size() <= limit) return text;
  return std::string(trimSpace(utf8Prefix(text, limit))) + "…";
}

std::string renderSearch(const SearchRequest& request, const SearchRead& read) {
  // The request's limit is capped at 50 here too, matching the page size gatherSearch asked for.
  const std::size_t shown = limitedCount(read.hits.size(), std::min(request.limit, kSearchLimitMax));
  std::string text = fmt::format("Search for {}{} — {} {}\n", quote(request.query), narrowing(request), shown,
                                 shown == 1 ? "result" : "results");
  for (std::size_t i = 0; i < shown; ++i) {
    const SearchHit& hit = read.hits[i];
    text += hitLine(hit);
    text += fmt::format("  {}\n", hit.AppURL);
    // A hit with no readable content gets no excerpt line, rather than a blank one.
    if (std::string excerpt = searchExcerpt(hit.PlainTextContent, kExcerptLimit); !excerpt.empty()) {
      text += fmt::format("  {}\n", excerpt);
    }
  }
  if (shown == 0) text += "No results found.\n";
  // More results than were asked for: the person may narrow the search or ask for more.
  if (shown > 0 && (read.pages.cut || read.hits.size() > shown)) {
    // Example: a limit of 1 with two hits read shows one result and then this note.
    text += "More results exist: narrow the search to one kind or one project, or ask for more (at most 50).\n";
  }
  return text;
}
