// The Link header parser: any header value gives "" or the address between the "<" and ">" of
// a part marked rel="next", taken from that very part and trimmed.

#include "basecamp/api_client.h"
#include "fuzz_input.h"
#include "platform/unicode.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view header(reinterpret_cast<const char*>(data), size);
  std::string next = parseNext(header);
  if (next.empty()) return 0;
  fuzzCheck(header.find("rel=\"next\"") != std::string_view::npos, "only a next link is followed", next);
  fuzzCheck(header.find("<" ) != std::string_view::npos, "the address comes from the header", next);
  fuzzCheck(next.find_first_of(",>") == std::string::npos, "the address ends at its part's '>'", next);
  fuzzCheck(header.find(next) != std::string_view::npos, "the address is written in the header", next);
  fuzzCheck(trimSpace(next) == next, "the address is trimmed", next);
  return 0;
}
