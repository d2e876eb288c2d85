/*
 * Looks up HTML character references in a generated table that is sorted by name and split into
 * buckets by the name's first byte. findHtmlEntity binary-searches the bucket for an exact name.
 * longestLegacyHtmlEntity repeats that lookup on ever shorter prefixes to find names that may
 * appear without a semicolon.
 */
#include "reports/html_entities.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>

namespace {

// kHtmlEntities, kFirstByteStart and the name lengths, written by scripts/gen-html-entities.
#include "reports/html_entity_table.inc"

std::span<const HtmlEntity> bucket(unsigned char first) {
  // Only first bytes below 128 have buckets. kFirstByteStart is read at first+1, so it holds one
  // more offset than there are buckets.
  if (first >= 128) return {};
  const std::size_t begin = kFirstByteStart[first];
  const std::size_t end = kFirstByteStart[first + 1];
  return std::span<const HtmlEntity>(kHtmlEntities).subspan(begin, end - begin);
}

}  // namespace

std::string_view findHtmlEntity(std::string_view name) {
  // An empty result means not found; the tests require every expansion to be non-empty, so the two
  // cannot be confused.
  if (name.empty() || name.size() > kMaxNameLength) return {};
  const std::span<const HtmlEntity> entries = bucket(static_cast<unsigned char>(name[0]));
  // lower_bound needs each bucket sorted by name in byte order, which is the comparison used here.
  const auto it = std::lower_bound(
      entries.begin(), entries.end(), name,
      [](const HtmlEntity& entry, std::string_view key) { return entry.name < key; });
  if (it == entries.end() || it->name != name) return {};
  return it->utf8;
}

HtmlEntityMatch longestLegacyHtmlEntity(std::string_view text) {
  // The candidate stops at the first semicolon, then shrinks one byte at a time, so the first hit
  // is the longest. For "notin", "notin" and "noti" are tried before "not" matches with length 3.
  // No match gives length 0.
  std::size_t length = std::min(text.size(), kMaxLegacyNameLength);
  const std::size_t semicolon = text.substr(0, length).find(';');
  if (semicolon != std::string_view::npos) length = semicolon;
  for (; length >= kMinLegacyNameLength; --length) {
    const std::string_view utf8 = findHtmlEntity(text.substr(0, length));
    if (!utf8.empty()) return HtmlEntityMatch{length, utf8};
  }
  return {};
}
