/*
 * Checks the generated entity table and both lookups. The table is included here so every entry
 * can be walked: its size and its number of semicolon-less names are pinned, its order is checked
 * strictly, and every entry must be found by its own name. A separately generated sample list is
 * compared against the lookup. Table-driven rows then cover the case, length, first-byte and
 * semicolon edge cases of findHtmlEntity and longestLegacyHtmlEntity.
 */
#include "reports/html_entities.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace {

// The table itself (kHtmlEntities, sorted by name in byte order), included here as the lookups'
// file includes it, so that the tests can walk every entry.
#include "reports/html_entity_table.inc"

// A span over the included array, so the tests can count, index and iterate it.
std::span<const HtmlEntity> htmlEntities() { return kHtmlEntities; }

struct Sample {
  std::string_view name;
  std::string_view utf8;
};

// Every 7th name of the HTML5 table, written by scripts/gen-html-entities apart from the table.
constexpr Sample kSamples[] = {
#include "reports/html_entities_samples.inc"
};

TEST(HtmlEntities, TableHasEveryHtml5Name) {
  EXPECT_EQ(htmlEntities().size(), 2231u);
  // Names without a trailing semicolon are the ones the legacy lookup may match.
  const auto legacy = std::count_if(htmlEntities().begin(), htmlEntities().end(),
                                    [](const HtmlEntity& e) { return e.name.back() != ';'; });
  EXPECT_EQ(legacy, 106);
}

TEST(HtmlEntities, TableIsSortedWithoutDuplicates) {
  const auto entries = htmlEntities();
  for (std::size_t i = 1; i < entries.size(); ++i) {
    // Strict less-than catches both a misordering, which would break the binary search, and a
    // duplicate name.
    EXPECT_LT(entries[i - 1].name, entries[i].name) << "at " << i;
  }
}

TEST(HtmlEntities, SampledEntriesMatchTheSource) {
  // A floor on the sample count keeps an empty or truncated samples file from passing with nothing
  // checked.
  ASSERT_GE(std::size(kSamples), 300u);
  for (const Sample& sample : kSamples) {
    EXPECT_EQ(findHtmlEntity(sample.name), sample.utf8) << sample.name;
  }
}

TEST(HtmlEntities, EveryEntryIsFoundByItsName) {
  for (const HtmlEntity& entry : htmlEntities()) {
    // An empty expansion would read as "not found", so every entry must have one.
    EXPECT_FALSE(entry.utf8.empty()) << entry.name;
    EXPECT_EQ(findHtmlEntity(entry.name), entry.utf8) << entry.name;
  }
}

TEST(HtmlEntities, LegacyNamesHaveTheSameExpansionWithSemicolon) {
  for (const HtmlEntity& entry : htmlEntities()) {
    if (entry.name.back() == ';') continue;
    // Each legacy name must also exist with a semicolon appended and expand to the same bytes.
    EXPECT_EQ(findHtmlEntity(std::string(entry.name) + ";"), entry.utf8) << entry.name;
  }
}

TEST(HtmlEntities, FindHtmlEntity) {
  struct Row {
    const char* name;
    std::string_view key;
    std::string_view want;
  };
  // Lookups are exact and case-sensitive: "AMP" is found only because it is itself a table name,
  // and "hellip" fails without its semicolon. A name one byte longer than the longest is rejected
  // by the length check, and a non-ASCII first byte by the empty bucket.
  const Row rows[] = {
      {"amp with semicolon", "amp;", "&"},
      {"legacy amp", "amp", "&"},
      {"upper-case legacy", "AMP", "&"},
      {"letter case matters", "Amp;", ""},
      {"not legacy without semicolon", "hellip", ""},
      {"hellip", "hellip;", "\xE2\x80\xA6"},
      {"two characters", "nvlt;", "<\xE2\x83\x92"},
      {"astral plane", "Afr;", "\xF0\x9D\x94\x84"},
      {"longest name", "CounterClockwiseContourIntegral;", "\xE2\x88\xB3"},
      {"longer than any name", "CounterClockwiseContourIntegrals;", ""},
      {"empty", "", ""},
      {"without the name", ";", ""},
      {"digit first", "1amp;", ""},
      {"non-ASCII first byte", "\xC3\xA9;", ""},
      {"unknown", "foo;", ""},
  };
  for (const Row& row : rows) EXPECT_EQ(findHtmlEntity(row.key), row.want) << row.name;
}

TEST(HtmlEntities, LongestLegacyHtmlEntity) {
  struct Row {
    const char* name;
    std::string_view text;
    std::size_t length;
    std::string_view want;
  };
  // "notit" and "notin" both stop at the three-letter match because neither longer prefix is a
  // legacy name. "lt;x" is cut at the semicolon before any lookup. Text with no matching prefix of
  // at least the minimum length gives length 0 and an empty expansion.
  const Row rows[] = {
      {"exact legacy name", "amp", 3, "&"},
      {"prefix of a longer word", "notit", 3, "\xC2\xAC"},
      {"notin is a name only with semicolon", "notin", 3, "\xC2\xAC"},
      {"six-letter name before a digit", "frac345", 6, "\xC2\xBE"},
      {"stops at a semicolon", "lt;x", 2, "<"},
      {"two-letter name", "gtfoo", 2, ">"},
      {"no legacy prefix", "hellip", 0, ""},
      {"single letter", "a", 0, ""},
      {"empty", "", 0, ""},
      {"letter case matters", "Not", 0, ""},
  };
  for (const Row& row : rows) {
    const HtmlEntityMatch match = longestLegacyHtmlEntity(row.text);
    EXPECT_EQ(match.length, row.length) << row.name;
    EXPECT_EQ(match.utf8, row.want) << row.name;
  }
}

}  // namespace
