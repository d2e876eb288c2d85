/*
 * A legacy revision comes back unchanged. Anything else, including the stateless revision, "" and
 * a padded string, gets the newest legacy one.
 */
#include "mcp/protocol_version.h"

#include <gtest/gtest.h>

TEST(ProtocolVersion, InitializeAnswersTheAskedLegacyRevisionElseTheNewest) {
  struct Row {
    const char* asked;
    const char* answered;
  };
  const Row rows[] = {
      {"2025-03-26", "2025-03-26"}, {"2025-06-18", "2025-06-18"}, {"2025-11-25", "2025-11-25"},
      {"2026-07-28", "2025-11-25"}, {"2024-11-05", "2025-11-25"}, {"", "2025-11-25"},
      {"2025-06-18 ", "2025-11-25"},
  };
  for (const Row& row : rows) EXPECT_EQ(negotiateLegacyRevision(row.asked), row.answered) << row.asked;
}
