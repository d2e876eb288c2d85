/*
 * Table tests for renderProjectList and renderProjectSearch over two projects, Apollo (active) and
 * Borealis (archived), with or without a cut page read.
 */
#include "reports/project_reports.h"

#include <gtest/gtest.h>

#include "reports/report_records_test.h"

namespace {

// When `cut` is set, the page state is one that the expected texts render as "only the first 5
// pages of projects were read (2 of 300)"; the 2 is the number of projects actually read.
ProjectsRead twoProjects(bool cut) {
  Project borealis = report_records::project();
  borealis.ID = 8;
  borealis.Name = "Borealis";
  borealis.Status = "archived";
  borealis.AppURL = "https://app/8";
  ProjectsRead read{{report_records::project(), borealis}, {}};
  if (cut) read.pages = PagesRead{5, true, false, 300};
  return read;
}

TEST(RenderProjectList, Table) {
  struct Row {
    const char* name;
    const char* status;
    std::int64_t limit;
    bool cut;
    const char* text;
  };
  // The last two rows check when a cut is reported. Filtering by "archived" keeps 1 of a possible
  // 50, so unread pages could add entries and the line shows. Limit 2 with 2 shown leaves no room,
  // so it does not.
  const Row rows[] = {
      {"every status", "", 50, false,
       "Projects (2):\n- Apollo [ID 7] — active\n  https://app/7\n- Borealis [ID 8] — archived\n  https://app/8\n"},
      {"status under case folding", "ACTIVE", 50, false, "Projects (1):\n- Apollo [ID 7] — active\n  https://app/7\n"},
      {"the limit", "", 1, false, "Projects (1):\n- Apollo [ID 7] — active\n  https://app/7\n"},
      {"unread pages could add to a short listing", "archived", 50, true,
       "Projects (1):\n- Borealis [ID 8] — archived\n  https://app/8\n"
       "Incomplete: only the first 5 pages of projects were read (2 of 300).\n"},
      {"unread pages cannot add to a full listing", "", 2, true,
       "Projects (2):\n- Apollo [ID 7] — active\n  https://app/7\n- Borealis [ID 8] — archived\n  https://app/8\n"},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(renderProjectList(twoProjects(row.cut), row.status, row.limit), row.text) << row.name;
  }
}

TEST(RenderProjectSearch, Table) {
  struct Row {
    const char* name;
    const char* query;
    bool cut;
    const char* text;
  };
  // "POLL" finds Apollo because both sides are lower-cased. A miss reads as one line when no page
  // was cut, and names the number of projects read when pages were cut.
  const Row rows[] = {
      {"part of a name, any case", "POLL", false, "- Apollo [ID 7]\n  https://app/7\n"},
      {"no match", "zeta", false, "No matching projects found."},
      {"no match among the pages read", "zeta", true,
       "No matching projects found among the 2 projects read.\n"
       "Incomplete: only the first 5 pages of projects were read (2 of 300).\n"},
      {"a match among the pages read", "bore", true,
       "- Borealis [ID 8]\n  https://app/8\nIncomplete: only the first 5 pages of projects were read (2 of 300).\n"},
  };
  for (const auto& row : rows) EXPECT_EQ(renderProjectSearch(twoProjects(row.cut), row.query), row.text) << row.name;
}

}  // namespace
