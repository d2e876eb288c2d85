/*
 * Detects and splits JSON-RPC batch bodies. splitBatch first checks the whole text with parseJson,
 * so the scan that follows can assume well-formed JSON. It then tracks only strings and nesting
 * depth to cut the array at its top-level commas, and returns views into the caller's text.
 */
#include "mcp/batch.h"

#include "platform/json_parse.h"

namespace {

// These four characters are the only white space JSON allows between tokens.
bool isJsonBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::string_view trimJsonBlanks(std::string_view text) {
  while (!text.empty() && isJsonBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && isJsonBlank(text.back())) text.remove_suffix(1);
  return text;
}

}  // namespace

bool looksLikeBatch(std::string_view body) {
  std::string_view text = trimJsonBlanks(body);
  return !text.empty() && text.front() == '[';
}

// The text is known to be well-formed, so only strings and nesting need tracking to find the
// commas between elements.
Result<std::vector<std::string_view>> splitBatch(std::string_view text) {
  if (Result<boost::json::value> parsed = parseJson(text); !parsed) return parsed.error();
  std::string_view array = trimJsonBlanks(text);
  if (array.empty() || array.front() != '[') return makeError("JSON: a batch is an array");
  std::vector<std::string_view> elements;
  int depth = 0;
  bool inString = false;
  std::size_t start = 1;
  // The scan starts after the opening bracket and stops before the closing one. depth counts
  // nesting inside the outer array, so only commas at depth 0 separate elements.
  for (std::size_t i = 1; i + 1 < array.size(); ++i) {
    char c = array[i];
    if (inString) {
      if (c == '\\') ++i;  // the escaped character cannot end the string
      else if (c == '"') inString = false;
    } else if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      ++depth;
    } else if (c == ']' || c == '}') {
      --depth;
    } else if (c == ',' && depth == 0) {
      elements.push_back(trimJsonBlanks(array.substr(start, i - start)));
      start = i + 1;
    }
  }
  // The last element runs from the last cut to the closing bracket. For " [ ] " this is empty, so
  // no element is added; "[1,]" never gets here because parsing rejects it.
  std::string_view last = trimJsonBlanks(array.substr(start, array.size() - 1 - start));
  if (!last.empty()) elements.push_back(last);
  return elements;
}
