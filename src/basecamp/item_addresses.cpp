/*
 * Turns a pasted web-app or API address of one item back into its kind, project and ID, and builds
 * the API addresses for items, their comments, search and card columns. parseItemAddress trims the
 * text and tries the API base first, but only for a path ending in ".json", and then the app base.
 * pathUnder checks the origin and the path prefix, and readItemPath splits what remains, checks
 * the account and matches the middle segments against kKindPaths. itemURL maps kinds back through
 * the same table, so reading and building agree. Every refusal comes from refused, which adds that
 * nothing was fetched.
 */
#include "basecamp/item_addresses.h"

#include <boost/url/parse.hpp>
#include <fmt/format.h>

#include <array>
#include <charconv>
#include <optional>
#include <vector>

#include "basecamp/addresses.h"
#include "basecamp/api_client.h"
#include "platform/query.h"
#include "platform/quote.h"
#include "platform/unicode.h"
#include "platform/url_origin.h"

namespace {

struct KindPath {
  ItemKind kind;
  std::string_view path;  // the segments between the project and the item's ID
};

// Both directions use this table: readItemPath matches joined middle segments against `path`, and
// kindPath maps a kind back. A multi-segment path such as card_tables/cards is matched whole.
constexpr std::array<KindPath, 5> kKindPaths = {{
    {ItemKind::kTodo, "todos"},
    {ItemKind::kMessage, "messages"},
    {ItemKind::kDocument, "documents"},
    {ItemKind::kCard, "card_tables/cards"},
    {ItemKind::kScheduleEntry, "schedule_entries"},
}};

std::string_view kindPath(ItemKind kind) {
  for (const auto& known : kKindPaths) {
    if (known.kind == kind) return known.path;
  }
  // Reached only for a value outside the table, since all five enumerators are listed.
  return "todos";
}

// Accepts only whole decimal text above zero. "42" gives 42, while "4x2" (from_chars stops at the
// x), "", "0", "-3" and anything past the int64 range give nothing.
std::optional<std::int64_t> positiveNumber(std::string_view digits) {
  std::int64_t number = 0;
  auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
  if (ec != std::errc() || end != digits.data() + digits.size() || number <= 0) return std::nullopt;
  return number;
}

std::string_view withoutTrailingSlashes(std::string_view text) {
  while (!text.empty() && text.back() == '/') text.remove_suffix(1);
  return text;
}

// The path of `address` after `base`'s path, when both share an origin and the address's path
// lies under the base's; nothing otherwise.
std::optional<std::string> pathUnder(std::string_view address, std::string_view base) {
  address = address.substr(0, address.find('#'));  // a fragment never leaves the browser
  auto addressOrigin = originOf(address);
  auto baseOrigin = originOf(base);
  auto parsedAddress = boost::urls::parse_uri(address);
  auto parsedBase = boost::urls::parse_uri(base);
  if (!addressOrigin || !baseOrigin || *addressOrigin != *baseOrigin || !parsedAddress || !parsedBase) {
    return std::nullopt;
  }
  std::string_view basePath = withoutTrailingSlashes(parsedBase->encoded_path());
  // encoded_path leaves out the query, which is how "?x=1" ends up ignored.
  std::string_view path = parsedAddress->encoded_path();
  if (path.substr(0, basePath.size()) != basePath || path.substr(basePath.size(), 1) != "/") return std::nullopt;
  return std::string(path.substr(basePath.size() + 1));
}

// Splits at every slash and keeps empty pieces: "a//b/" gives "a", "", "b", "". Because the loop
// runs while at <= size, a trailing slash leaves a final empty segment, which positiveNumber then
// refuses as an ID.
std::vector<std::string_view> segments(std::string_view path) {
  std::vector<std::string_view> parts;
  std::size_t at = 0;
  while (at <= path.size()) {
    std::size_t slash = path.find('/', at);
    if (slash == std::string_view::npos) slash = path.size();
    parts.push_back(path.substr(at, slash - at));
    at = slash + 1;
  }
  return parts;
}

Error refused(std::string_view address, std::string_view why) {
  return makeError(fmt::format("cannot read {}: {}; nothing was fetched", quote(address), why));
}

// ACCOUNT/buckets/PROJECT/KIND.../ID, the ID already stripped of ".json" for an API address.
Result<ItemAddress> readItemPath(std::string_view address, std::string_view path, const ItemAddressRules& rules) {
  auto parts = segments(path);
  constexpr std::string_view kExample = "not the address of one item, such as .../ACCOUNT/buckets/PROJECT/todos/ID";
  if (parts.size() < 5 || parts[1] != "buckets") return refused(address, kExample);
  auto account = positiveNumber(parts[0]);
  auto project = positiveNumber(parts[2]);
  auto item = positiveNumber(parts.back());
  if (!account || !project || !item) return refused(address, kExample);
  // Checked only after all three numbers are valid, so a malformed address gets the format message
  // rather than an account mismatch.
  if (*account != rules.accountID) {
    return refused(address, fmt::format("it belongs to Basecamp account {}, not to the connected account {}",
                                        *account, rules.accountID));
  }
  std::string kind;
  for (std::size_t i = 3; i + 1 < parts.size(); ++i) {
    if (!kind.empty()) kind += '/';
    kind += parts[i];
  }
  for (const auto& known : kKindPaths) {
    if (known.path == kind) return ItemAddress{known.kind, *project, *item};
  }
  return refused(address, fmt::format("{} is not a kind of item that can be read (to-dos, messages, documents, "
                                      "cards and schedule entries can)",
                                      quote(kind)));
}

}  // namespace

Result<ItemAddress> parseItemAddress(std::string_view address, const ItemAddressRules& rules) {
  address = trimSpace(address);
  if (address.empty()) return makeError("url is required");
  // An API address ends in ".json"; the web app's never does, even where both share an origin.
  if (auto path = pathUnder(address, rules.apiBase); path && path->size() > 5 && path->ends_with(".json")) {
    path->resize(path->size() - 5);
    return readItemPath(address, *path, rules);
  }
  // An API address without ".json" falls through to here. When the two bases have different
  // origins, it lies under neither and is refused as coming from elsewhere.
  if (auto path = pathUnder(address, rules.appBase)) return readItemPath(address, *path, rules);
  return refused(address, fmt::format("only addresses of the Basecamp web app {} or of its API {} can be read",
                                      rules.appBase, rules.apiBase));
}

ItemAddressRules itemAddressRules(const BasecampClient& basecamp) {
  return {basecamp.appOrigin(), basecamp.apiOrigin(), basecamp.accountID()};
}

std::string itemURL(const BasecampClient& basecamp, const ItemAddress& item) {
  // For example, a card in project 7 with ID 11 gives "/buckets/7/card_tables/cards/11.json" under
  // the account.
  return accountURL(basecamp, fmt::format("/buckets/{}/{}/{}.json", item.projectID, kindPath(item.kind), item.itemID));
}

std::string itemCommentsURL(const BasecampClient& basecamp, const ItemAddress& item) {
  // Comments are addressed through recordings, so the item's kind plays no part here.
  return accountURL(basecamp, fmt::format("/buckets/{}/recordings/{}/comments.json", item.projectID, item.itemID));
}

std::string searchURL(const BasecampClient& basecamp, std::string_view query, std::string_view type,
                      std::int64_t projectID, std::int64_t perPage) {
  // Only q is always first. type and bucket_id are added only when given, and per_page always
  // comes last. Numbers go in unescaped.
  std::string path = fmt::format("/search.json?q={}", escapeQueryComponent(query));
  if (!type.empty()) path += fmt::format("&type={}", escapeQueryComponent(type));
  if (projectID != 0) path += fmt::format("&bucket_id={}", projectID);
  path += fmt::format("&per_page={}", perPage);
  return accountURL(basecamp, path);
}

std::string columnCardsURL(const BasecampClient& basecamp, std::int64_t projectID, std::int64_t columnID) {
  return accountURL(basecamp, fmt::format("/buckets/{}/card_tables/lists/{}/cards.json", projectID, columnID));
}

std::string cardURL(const BasecampClient& basecamp, std::int64_t projectID, std::int64_t cardID) {
  return accountURL(basecamp, fmt::format("/buckets/{}/card_tables/cards/{}.json", projectID, cardID));
}
