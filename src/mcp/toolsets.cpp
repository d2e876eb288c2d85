/*
 * Parses the toolset option into flags, starting from none chosen so that only named toolsets are
 * on. Names add up, and "all" turns both on.
 */
#include "mcp/toolsets.h"

#include <string>

#include "platform/quote.h"

namespace {

std::string_view trimBlanks(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

}  // namespace

Result<Toolsets> parseToolsets(std::string_view text) {
  Toolsets chosen{false, false};
  while (true) {
    std::size_t comma = text.find(',');
    // Each piece between commas is trimmed and must be a known name. "reports," fails on its empty
    // second piece, and names are case-sensitive.
    std::string_view name = trimBlanks(text.substr(0, comma));
    if (name == "reports") {
      chosen.reports = true;
    } else if (name == "account") {
      chosen.account = true;
    } else if (name == "all") {
      chosen = Toolsets{true, true};
    } else {
      return makeError("unknown toolset " + quote(std::string(name)) +
                       "; expected a comma-separated list of reports, account or all");
    }
    if (comma == std::string_view::npos) return chosen;
    text.remove_prefix(comma + 1);
  }
}
