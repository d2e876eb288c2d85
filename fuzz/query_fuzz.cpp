// The query and form codec. Any raw query and key are read without harm; an escaped component
// reads back as the text it was escaped from; a form encoded from pairs with distinct keys gives
// back each pair's value.

#include <algorithm>
#include <set>

#include "fuzz_input.h"
#include "platform/query.h"

namespace {

// The pieces of `text` between zero bytes, at most `limit` of them.
std::vector<std::string> pieces(std::string_view text, std::size_t limit) {
  std::vector<std::string> out;
  while (out.size() < limit) {
    std::size_t zero = text.find('\0');
    out.emplace_back(text.substr(0, zero));
    if (zero == std::string_view::npos) break;
    text.remove_prefix(zero + 1);
  }
  return out;
}

void checkEscape(const std::string& text) {
  std::string escaped = escapeQueryComponent(text);
  fuzzCheck(escaped.find_first_of("&=;#?/ ") == std::string::npos, "escaped text holds no delimiter", escaped);
  fuzzCheck(firstQueryValue("k=" + escaped, "k") == text, "an escaped component reads back", escaped);
  fuzzCheck(firstQueryValue(escaped + "=v", text) == "v", "an escaped key reads back", escaped);
}

void checkForm(const std::vector<std::string>& parts) {
  std::vector<std::pair<std::string, std::string>> pairs;
  std::set<std::string> keys;
  for (std::size_t i = 0; i + 1 < parts.size(); i += 2) {
    if (!keys.insert(parts[i]).second) return;
    pairs.emplace_back(parts[i], parts[i + 1]);
  }
  std::string form = encodeForm(pairs);
  for (const auto& [key, value] : pairs) {
    fuzzCheck(firstQueryValue(form, key) == value, "a form gives back every value", form);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzInput input(data, size);
  std::size_t keyLength = input.takeByte() % 8;
  std::string key(input.take(keyLength));
  (void)firstQueryValue(input.rest(), key);
  auto parts = pieces(input.rest(), 6);
  checkEscape(parts.front());
  checkForm(parts);
  return 0;
}
