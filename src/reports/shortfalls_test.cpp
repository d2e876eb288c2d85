/*
 * Tests PartsRead's choice of which failure to name, its rule for when all parts failed, how error
 * quotes are cut, and the wording of page-cut lines.
 */
#include "reports/shortfalls.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Thirty parts are counted before any failure is reported. The failure count is 2 of 30, but the
// line names part 2, reported last, because it comes first in the parts' order.
TEST(PartsRead, NamesTheFirstFailedPartInThePartsOrder) {
  PartsRead lists("the to-dos", "to-do lists");
  for (int i = 0; i < 30; ++i) lists.add();
  // The reads ended in another order than the lists'.
  lists.failed(7, "List 508", makeError("Basecamp 500 Internal Server Error: later"));
  lists.failed(2, "List 503", makeError("Basecamp 500 Internal Server Error: first"));
  EXPECT_FALSE(lists.allFailed());
  EXPECT_EQ(lists.firstError().text, "Basecamp 500 Internal Server Error: first");
  EXPECT_EQ(lists.line(), "Incomplete: the to-dos of 2 of 30 to-do lists could not be read "
                          "(List 503: Basecamp 500 Internal Server Error: first).");
}

// With no parts counted, allFailed stays false, so an empty read is not reported as a total
// failure.
TEST(PartsRead, AllFailedOnlyWhenThereWereParts) {
  PartsRead none("the to-dos", "groups");
  EXPECT_FALSE(none.allFailed());
  none.add();
  none.failed(0, "Group", makeError("gone"));
  EXPECT_TRUE(none.allFailed());
}

// The text is 199 bytes of x followed by a two-byte character at bytes 200 and 201. Keeping that
// character would pass the 200-byte limit, so the quote stops at 199 bytes.
TEST(QuotedError, CutAt200BytesOnACharacterBoundary) {
  std::string text(199, 'x');
  text += "\xC3\xA9tail";  // "é" straddles the 200th byte
  EXPECT_EQ(quotedError(makeError(text)), std::string(199, 'x'));
  EXPECT_EQ(quotedError(makeError("short")), "short");
}

// The same page cut is reported with and without a total, and a plain note follows. The lines come
// out in the order they were added, each ended by a line feed.
TEST(Shortfalls, PageCutsWithAndWithoutTheTotal) {
  Shortfalls shortfalls;
  EXPECT_TRUE(shortfalls.empty());
  EXPECT_EQ(shortfalls.text(), "");
  PagesRead withTotal{5, true, false, 412};
  PagesRead withoutTotal{5, true, false, std::nullopt};
  shortfalls.pagesCut("projects", withTotal, 295);
  shortfalls.pagesCut("projects", withoutTotal, 295);
  shortfalls.note("something else.");
  EXPECT_EQ(shortfalls.text(),
            "Incomplete: only the first 5 pages of projects were read (295 of 412).\n"
            "Incomplete: only the first 5 pages of projects were read (295).\n"
            "Incomplete: something else.\n");
}

}  // namespace
