#include "mcp/stateless_results.h"

#include "mcp/protocol_version.h"

namespace {

constexpr std::string_view kServerMeta =
    R"("_meta":{"io.modelcontextprotocol/serverInfo":{"name":"quillmere-readonly","version":"1.0.0"}})";
constexpr std::string_view kReadOnly = "Reads one Basecamp account and never changes it.";
constexpr std::string_view kProjectTools =
    " basecamp_list_projects and basecamp_find_project give a project's id; with it, the other project tools "
    "report the project's open or overdue to-dos, its recent messages, its recent activity, or a status "
    "snapshot of all of these.";
constexpr std::string_view kAccountTools =
    " The account-wide tools answer across every project: the connected person's assignments, every overdue "
    "to-do, the upcoming schedule, a search, one item with its comments by the address a report printed, and "
    "a project's card table.";
constexpr std::string_view kPlainText = " Each tool answers with a short plain-text report.";

// What the offered tools are for; plain ASCII with nothing to escape.
std::string instructions(const Toolsets& toolsets) {
  std::string text(kReadOnly);
  if (toolsets.reports) text += kProjectTools;
  if (toolsets.account) text += kAccountTools;
  text += kPlainText;
  return text;
}

std::string cachingHints() {
  std::string hints = R"("ttlMs":)";
  hints += kCacheTtlMs;
  hints += R"(,"cacheScope":"public")";
  return hints;
}

}  // namespace

std::string discoverResult(const Toolsets& toolsets) {
  std::string result = R"({"resultType":"complete","supportedVersions":)";
  result += kSupportedVersionsJson;
  result += R"(,"capabilities":{"tools":{}},"instructions":")";
  result += instructions(toolsets);
  result += "\",";
  result += cachingHints();
  result += ',';
  result += kServerMeta;
  result += '}';
  return result;
}

std::string completeResult(std::string_view result, bool cacheable) {
  std::string_view members = result.substr(1, result.size() - 2);  // inside the braces
  std::string complete;
  complete.reserve(result.size() + 160);
  complete += R"({"resultType":"complete",)";
  complete += members;
  if (cacheable) {
    complete += ',';
    complete += cachingHints();
  }
  complete += ',';
  complete += kServerMeta;
  complete += '}';
  return complete;
}
