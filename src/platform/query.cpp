/*
 * Reads and builds query strings. firstQueryValue walks "&"-separated pairs, form-decodes the name
 * and the value, and returns the first value whose pair decodes fully. escapeQueryComponent and
 * encodeForm do the reverse. Keys are sorted stably, so equal keys keep their input order.
 */
#include "platform/query.h"

#include <algorithm>

#include "platform/percent_encoding.h"

std::string firstQueryValue(std::string_view rawQuery, std::string_view key) {
  while (!rawQuery.empty()) {
    std::size_t end = rawQuery.find('&');
    std::string_view pair = rawQuery.substr(0, end);
    // The last pair leaves rawQuery empty, which ends the loop.
    rawQuery = end == std::string_view::npos ? std::string_view() : rawQuery.substr(end + 1);
    // A ";" makes the pair unusable rather than a second separator.
    if (pair.empty() || pair.find(';') != std::string_view::npos) continue;
    std::size_t equals = pair.find('=');
    auto name = percentDecodeForm(pair.substr(0, equals));
    if (!name || *name != key) continue;
    // A pair without "=" has the value "", so "?flag" yields "" just as an absent key does.
    auto value = percentDecodeForm(equals == std::string_view::npos ? std::string_view() : pair.substr(equals + 1));
    if (value) return *value;
  }
  return "";
}

std::string escapeQueryComponent(std::string_view text) {
  // Blanks pass the encoder and then become "+"; a "+" of the text is escaped, so none is mistaken.
  std::string out = percentEncode(text, [](unsigned char c) { return isUnreserved(c) || c == ' '; });
  std::replace(out.begin(), out.end(), ' ', '+');
  return out;
}

std::string encodeForm(std::vector<std::pair<std::string, std::string>> pairs) {
  std::stable_sort(pairs.begin(), pairs.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::string out;
  for (const auto& [key, value] : pairs) {
    if (!out.empty()) out += '&';
    out += escapeQueryComponent(key);
    out += '=';
    out += escapeQueryComponent(value);
  }
  return out;
}
