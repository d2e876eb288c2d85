/*
 * Builds the stateless revision's results as JSON text. The discovery answer is built once. Any
 * other result is built by splicing resultType, optional caching hints and the server's _meta
 * around the members of an already encoded object.
 */
#include "mcp/stateless_results.h"

#include "mcp/protocol_version.h"

namespace {

constexpr std::string_view kServerMeta =
    R"("_meta":{"io.modelcontextprotocol/serverInfo":{"name":"quillmere-readonly","version":"1.0.0"}})";
constexpr std::string_view kInstructions =
    "Reads one Basecamp account and never changes it. basecamp_list_projects and basecamp_find_project "
    "give a project's id; with it, the other tools report the project's open or overdue to-dos, its recent "
    "messages, its recent activity, or a status snapshot of all of these. Each tool answers with a short "
    "plain-text report.";

std::string cachingHints() {
  std::string hints = R"("ttlMs":)";
  // The TTL goes in unquoted, so it is a JSON number.
  hints += kCacheTtlMs;
  hints += R"(,"cacheScope":"public")";
  return hints;
}

std::string buildDiscoverResult() {
  std::string result = R"({"resultType":"complete","supportedVersions":)";
  result += kSupportedVersionsJson;
  result += R"(,"capabilities":{"tools":{}},"instructions":")";
  result += kInstructions;  // plain ASCII with nothing to escape
  result += "\",";
  result += cachingHints();
  result += ',';
  result += kServerMeta;
  result += '}';
  return result;
}

}  // namespace

const std::string& discoverResult() {
  // Built on the first call and kept. A function-local static is initialized only once, even under
  // concurrent calls.
  static const std::string result = buildDiscoverResult();
  return result;
}

std::string completeResult(std::string_view result, bool cacheable) {
  // Drops the first and last characters, taken as the braces. The object needs at least one
  // member, or the commas added around the members would meet.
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
