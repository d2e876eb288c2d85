/*
 * Table test of parseToolsets. Each row gives the text, whether it parses and, for those that do,
 * which toolsets come out.
 */
#include "mcp/toolsets.h"

#include <gtest/gtest.h>

namespace {

TEST(ParseToolsets, Table) {
  struct Row {
    const char* text;
    bool ok;
    bool reports;
    bool account;
  };
  // Rows cover blanks around names, several names in one list and a trailing comma.
  const Row rows[] = {
      {"reports", true, true, false},      {"account", true, false, true},     {"all", true, true, true},
      {"reports,account", true, true, true}, {" account , reports ", true, true, true}, {"reports,", false, false, false},
      {"", false, false, false},           {"Reports", false, false, false},   {"reports,todos", false, false, false},
  };
  for (const auto& row : rows) {
    auto chosen = parseToolsets(row.text);
    ASSERT_EQ(chosen.ok(), row.ok) << '"' << row.text << '"';
    if (!row.ok) {
      // Every failure's text must name the accepted choices, whatever the bad name was.
      EXPECT_NE(chosen.error().text.find("reports, account or all"), std::string::npos) << chosen.error().text;
      continue;
    }
    EXPECT_EQ(chosen.value().reports, row.reports) << row.text;
    EXPECT_EQ(chosen.value().account, row.account) << row.text;
  }
}

}  // namespace
