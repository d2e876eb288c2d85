/*
 * Table tests of the stateless headers. They cover how an Mcp-Name value is decoded or refused and
 * which blanks are trimmed. They also cover which header a request fails on and with what text,
 * checked against the version "2026-07-28", the method "tools/call" and, in some rows, the tool
 * name "t".
 */
#include "mcp/stateless_headers.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

TEST(StatelessHeaders, NameHeaderDecoding) {
  struct Row {
    const char* name;
    const char* value;
    std::optional<std::string> decoded;
  };
  // An empty decoded value means the value must be refused. Markers in another case, or without
  // the closing "?=", leave the value as a plain name.
  const Row rows[] = {
      {"plain", "basecamp_list_projects", "basecamp_list_projects"},
      {"base64", "=?base64?YmFzZWNhbXA=?=", "basecamp"},
      {"base64 of UTF-8", "=?base64?w6k=?=", "\xc3\xa9"},
      {"upper-case markers are literal", "=?BASE64?YQ==?=", "=?BASE64?YQ==?="},
      {"without the closing marker", "=?base64?YQ==", "=?base64?YQ=="},
      {"missing padding", "=?base64?YQ?=", std::nullopt},
      {"a character outside the alphabet", "=?base64?Y!==?=", std::nullopt},
      {"bits left over", "=?base64?YR==?=", std::nullopt},
      {"padding inside", "=?base64?YQ==YQ==?=", std::nullopt},
  };
  // std::optional compares equal only when both are empty or both hold the same string, so each
  // row checks refusal and decoding at once.
  for (const Row& row : rows) EXPECT_EQ(decodeNameHeader(row.value), row.decoded) << row.name;
}

TEST(StatelessHeaders, TrimsOnlySpacesAndTabs) {
  EXPECT_EQ(trimBlanks(" \t2026-07-28\t "), "2026-07-28");
  // Only spaces and tabs count as blanks, so a vertical tab stays.
  EXPECT_EQ(trimBlanks("\v2026-07-28"), "\v2026-07-28");
  EXPECT_EQ(trimBlanks("  "), "");
}

TEST(StatelessHeaders, HeadersMustRepeatTheBody) {
  struct Row {
    const char* name;
    HeaderList headers;
    bool withToolName;
    const char* failure;  // nullptr: accepted
  };
  // Header names match in any case but values do not, so "TOOLS/CALL" fails as a mismatch. A row
  // without a name check passes with no Mcp-Name header at all.
  const Row rows[] = {
      {"all present", {{"MCP-Protocol-Version", "2026-07-28"}, {"Mcp-Method", "tools/call"}, {"Mcp-Name", "t"}}, true,
       nullptr},
      {"names in any case, blanks around values",
       {{"mcp-protocol-version", " 2026-07-28"}, {"MCP-METHOD", "tools/call\t"}, {"mcp-name", " t "}}, true, nullptr},
      {"no name checked", {{"MCP-Protocol-Version", "2026-07-28"}, {"Mcp-Method", "tools/call"}}, false, nullptr},
      {"version missing", {{"Mcp-Method", "tools/call"}, {"Mcp-Name", "t"}}, true,
       "MCP-Protocol-Version header is missing"},
      {"version differs", {{"MCP-Protocol-Version", "2025-06-18"}, {"Mcp-Method", "tools/call"}}, false,
       "MCP-Protocol-Version header does not match the body"},
      {"method in another case", {{"MCP-Protocol-Version", "2026-07-28"}, {"Mcp-Method", "TOOLS/CALL"}}, false,
       "Mcp-Method header does not match the body"},
      {"method missing", {{"MCP-Protocol-Version", "2026-07-28"}}, false, "Mcp-Method header is missing"},
      {"name missing", {{"MCP-Protocol-Version", "2026-07-28"}, {"Mcp-Method", "tools/call"}}, true,
       "Mcp-Name header is missing"},
      {"name differs", {{"MCP-Protocol-Version", "2026-07-28"}, {"Mcp-Method", "tools/call"}, {"Mcp-Name", "u"}},
       true, "Mcp-Name header does not match the body"},
  };
  const std::string toolName = "t";
  for (const Row& row : rows) {
    Request request;
    request.headers = row.headers;
    // A null tool name tells checkStatelessHeaders to skip Mcp-Name.
    Status checked = checkStatelessHeaders(request, "2026-07-28", "tools/call", row.withToolName ? &toolName : nullptr);
    if (row.failure == nullptr) {
      EXPECT_TRUE(checked.ok()) << row.name;
    } else {
      // The assertion ends the test before error() is read from a successful status.
      ASSERT_FALSE(checked.ok()) << row.name;
      EXPECT_EQ(checked.error().text, row.failure) << row.name;
    }
  }
}
