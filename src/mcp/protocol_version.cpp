/*
 * Recognises the legacy revisions by exact comparison and picks initialize's answer from them.
 */
#include "mcp/protocol_version.h"

#include <array>

namespace {

constexpr std::array<std::string_view, 3> kLegacyRevisions = {"2025-11-25", "2025-06-18", "2025-03-26"};

}  // namespace

bool isLegacyRevision(std::string_view version) {
  for (std::string_view known : kLegacyRevisions) {
    // Exact match only, so a padded string does not count.
    if (version == known) return true;
  }
  return false;
}

std::string_view negotiateLegacyRevision(std::string_view requested) {
  return isLegacyRevision(requested) ? requested : kNewestLegacyRevision;
}
