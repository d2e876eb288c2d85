// The JSON codec, parse → write → parse: the written text always parses again, to the same value
// (numbers compared as the 64-bit floats the writer writes them as, infinities written as null,
// invalid UTF-8 written as U+FFFD), and writing that value again gives the very same text (from
// the second writing on where the first replaced invalid UTF-8 or wrote a negative zero).

#include <cmath>

#include "fuzz_input.h"
#include "platform/json_parse.h"
#include "platform/json_write.h"

namespace json = boost::json;

namespace {

bool sameAfterWriting(const json::value& original, const json::value& written);

bool sameString(std::string_view original, std::string_view written) {
  return validUTF8(original) ? original == written : validUTF8(written);
}

bool sameNumber(double original, const json::value& written) {
  if (!std::isfinite(original)) return written.is_null();
  return written.is_number() && written.to_number<double>() == original;
}

bool sameObject(const json::object& original, const json::object& written) {
  bool keysStay = true;
  for (const auto& member : original) keysStay = keysStay && validUTF8(member.key());
  // Invalid keys may become equal once their bytes are replaced; only their form is checked.
  if (!keysStay) {
    for (const auto& member : written) {
      if (!validUTF8(member.key())) return false;
    }
    return true;
  }
  if (original.size() != written.size()) return false;
  for (const auto& member : original) {
    const json::value* other = written.if_contains(member.key());
    if (other == nullptr || !sameAfterWriting(member.value(), *other)) return false;
  }
  return true;
}

bool sameAfterWriting(const json::value& original, const json::value& written) {
  if (original.is_number()) return sameNumber(original.to_number<double>(), written);
  if (original.kind() != written.kind()) return false;
  switch (original.kind()) {
    case json::kind::string: return sameString(original.get_string(), written.get_string());
    case json::kind::object: return sameObject(original.get_object(), written.get_object());
    case json::kind::array: {
      const auto& a = original.get_array();
      const auto& b = written.get_array();
      if (a.size() != b.size()) return false;
      for (std::size_t i = 0; i < a.size(); ++i) {
        if (!sameAfterWriting(a[i], b[i])) return false;
      }
      return true;
    }
    default: return original == written;
  }
}

// A negative zero is written "-0", which reads back as the integer 0 (integers keep their kind):
// the one number whose written text changes on the second writing.
bool holdsNegativeZero(const json::value& v) {
  if (v.is_double()) return v.get_double() == 0 && std::signbit(v.get_double());
  if (v.is_array()) {
    for (const auto& element : v.get_array()) {
      if (holdsNegativeZero(element)) return true;
    }
  }
  if (v.is_object()) {
    for (const auto& member : v.get_object()) {
      if (holdsNegativeZero(member.value())) return true;
    }
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  auto parsed = parseJson(text);
  if (!parsed) return 0;
  std::string written = encodeJson(parsed.value());
  auto again = parseJson(written);
  fuzzCheck(again.ok(), "the written text parses", written);
  fuzzCheck(sameAfterWriting(parsed.value(), again.value()), "the written value is the parsed one", written);
  bool stableAtOnce = validUTF8(text) && !holdsNegativeZero(parsed.value());
  fuzzCheck(encodeJson(again.value()) == written || !stableAtOnce, "writing it again gives the same text",
            written);
  auto third = parseJson(encodeJson(again.value()));
  fuzzCheck(third.ok() && encodeJson(third.value()) == encodeJson(again.value()),
            "the text is stable from the second writing on", written);
  return 0;
}
