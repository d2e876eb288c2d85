#pragma once
// The stateless revision's request headers, which repeat what the body says so that proxies can
// route on them: MCP-Protocol-Version (the params._meta version), Mcp-Method (the method, on every
// request) and Mcp-Name (params.name, on tools/call). Header names match without regard to case;
// values are compared exactly, blanks (spaces, tabs) around them ignored.

#include <optional>
#include <string>
#include <string_view>

#include "platform/http_message.h"
#include "platform/result.h"

// `text` without the spaces and tabs around it.
std::string_view trimBlanks(std::string_view text);

// An Mcp-Name value as the name it stands for: "=?base64?X?=" is X decoded (strict base64 with its
// padding), any other value is itself. Nothing for a marked value that is not valid base64.
std::optional<std::string> decodeNameHeader(std::string_view value);

// Fails, saying which header, when one is missing or differs from the body. `toolName` is the
// tools/call name to check Mcp-Name against, or null when no name is to be checked.
Status checkStatelessHeaders(const Request& request, std::string_view version, std::string_view method,
                             const std::string* toolName);
