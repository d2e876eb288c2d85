#include "reports/strip_html.h"

#include <array>
#include <cstddef>
#include <cstdint>

#include "platform/ascii.h"
#include "platform/hex.h"
#include "platform/utf8.h"
#include "reports/html_entities.h"

// The three steps of stripHTML run fused in one pass over the input: a character reference is
// decoded where it stands and its expansion goes through the tag and white-space steps at once,
// without being decoded again. That gives the same text as three separate passes because a
// reference never contains '<', '>' or a non-ASCII byte, and an expansion is whole UTF-8
// characters, so it can neither complete nor break a UTF-8 sequence of the text around it.

namespace {

using Byte = unsigned char;

enum ByteClass : std::uint8_t {
  kText,   // an ASCII character written as it is
  kBlank,  // ASCII white space: tab, line feed, vertical tab, form feed, carriage return, blank
  kOpen,   // '<'
  kClose,  // '>'
  kAmp,    // '&'
  kHigh,   // 0x80 to 0xFF: part of a multi-byte character, or an invalid byte
};

constexpr std::array<ByteClass, 256> makeByteClasses() {
  std::array<ByteClass, 256> classes{};
  for (int b = 0; b < 256; ++b) classes[b] = b >= 0x80 ? kHigh : kText;
  for (Byte b : {'\t', '\n', '\v', '\f', '\r', ' '}) classes[b] = kBlank;
  classes['<'] = kOpen;
  classes['>'] = kClose;
  classes['&'] = kAmp;
  return classes;
}

constexpr std::array<ByteClass, 256> kByteClasses = makeByteClasses();

constexpr char kReplacementUtf8[] = "\xEF\xBF\xBD";

// HTML5: numeric references to 0x80-0x9F stand for these characters (windows-1252).
constexpr char32_t kWindows1252[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// The character that begins at p (p < end).
Utf8Char decodeAt(const Byte* p, const Byte* end) {
  return decodeUtf8(std::string_view(reinterpret_cast<const char*>(p), static_cast<std::size_t>(end - p)), 0);
}

// The White_Space characters at or above U+0080.
bool isHighWhiteSpace(char32_t cp) {
  if (cp < 0x1680) return cp == 0x85 || cp == 0xA0;
  return cp == 0x1680 || (cp >= 0x2000 && cp <= 0x200A) || cp == 0x2028 || cp == 0x2029 ||
         cp == 0x202F || cp == 0x205F || cp == 0x3000;
}

// The HTML5 replacement rules for the value of a numeric reference.
char32_t numericReferenceCharacter(std::uint32_t value) {
  if (value == 0 || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return kReplacementCharacter;
  if (value >= 0x80 && value <= 0x9F) return kWindows1252[value - 0x80];
  return value;
}

int digitValue(char c, bool hex) {
  if (hex) return hexDigitValue(c);
  return isAsciiDigit(c) ? c - '0' : -1;
}

struct Reference {
  std::size_t length = 0;  // bytes after the '&' that the reference spans; 0: no reference
  std::string_view utf8;   // its expansion
};

// rest: the text after "&", beginning with '#'. scratch: room for 4 bytes of the expansion.
Reference matchNumericReference(std::string_view rest, char* scratch) {
  std::size_t i = 1;
  const bool hex = i < rest.size() && (rest[i] == 'x' || rest[i] == 'X');
  if (hex) ++i;
  const std::size_t firstDigit = i;
  std::uint32_t value = 0;
  for (int d; i < rest.size() && (d = digitValue(rest[i], hex)) >= 0; ++i) {
    if (value <= 0x10FFFF) value = value * (hex ? 16 : 10) + static_cast<std::uint32_t>(d);
  }
  if (i == firstDigit) return {};
  if (i < rest.size() && rest[i] == ';') ++i;
  return {i, {scratch, encodeUtf8(numericReferenceCharacter(value), scratch)}};
}

// rest: the text after "&". The name with its ';', else the longest legacy name it begins with.
Reference matchNamedReference(std::string_view rest) {
  constexpr std::size_t kLongestName = 32;  // "CounterClockwiseContourIntegral;"
  std::size_t run = 0;
  while (run < rest.size() && run < kLongestName && isAsciiAlnum(rest[run])) ++run;
  if (run == 0) return {};
  if (run < rest.size() && rest[run] == ';') {
    const std::string_view utf8 = findHtmlEntity(rest.substr(0, run + 1));
    if (!utf8.empty()) return {run + 1, utf8};
  }
  const HtmlEntityMatch legacy = longestLegacyHtmlEntity(rest.substr(0, run));
  return {legacy.length, legacy.utf8};
}

Reference matchReference(std::string_view rest, char* scratch) {
  if (!rest.empty() && rest[0] == '#') return matchNumericReference(rest, scratch);
  return matchNamedReference(rest);
}

// The state of steps 2 and 3 while the text goes through.
class Stripper {
 public:
  Stripper(std::size_t capacity, bool markup) : markup_(markup) { out_.reserve(capacity); }

  // Feeds text through steps 2 and 3; decodes its references first (step 1) when asked.
  void feed(const Byte* p, const Byte* end, bool decodeReferences) {
    while (p < end) {
      p = inTag_ ? skipTag(p, end) : copyText(p, end);
      if (p < end) p = special(p, end, decodeReferences);
    }
  }

  std::string take() { return std::move(out_); }

 private:
  // Outside a tag: writes the run of characters at p that are neither white space, '<', '>',
  // '&' nor invalid; returns where it stopped.
  const Byte* copyText(const Byte* p, const Byte* end) {
    const Byte* run = p;
    while (p < end) {
      const ByteClass c = kByteClasses[*p];
      if (c == kText) {
        ++p;
        continue;
      }
      if (c != kHigh) break;
      const Utf8Char character = decodeAt(p, end);
      if (!character.valid || isHighWhiteSpace(character.code)) break;
      p += character.length;
    }
    write(reinterpret_cast<const char*>(run), static_cast<std::size_t>(p - run));
    return p;
  }

  // Inside a tag every character is dropped; only '>' and a reference (that may stand for '>')
  // matter, and neither can be part of a multi-byte sequence.
  const Byte* skipTag(const Byte* p, const Byte* end) {
    while (p < end && *p != '>' && *p != '&') ++p;
    return p;
  }

  // Handles the one character at p that copyText or skipTag stopped at; returns what follows.
  const Byte* special(const Byte* p, const Byte* end, bool decodeReferences) {
    const ByteClass c = kByteClasses[*p];
    if (!markup_ && (c == kOpen || c == kClose || c == kAmp)) {
      write(reinterpret_cast<const char*>(p), 1);
      return p + 1;
    }
    switch (c) {
      case kBlank:
        blank();
        return p + 1;
      case kOpen:
        inTag_ = true;
        return p + 1;
      case kClose:
        inTag_ = false;
        return p + 1;
      case kAmp:
        if (decodeReferences) return reference(p, end);
        break;
      case kHigh:
        if (const Utf8Char character = decodeAt(p, end); character.valid) {
          if (isHighWhiteSpace(character.code)) {
            blank();
          } else {
            write(reinterpret_cast<const char*>(p), character.length);
          }
          return p + character.length;
        }
        write(kReplacementUtf8, 3);
        return p + 1;
      case kText:
        break;
    }
    // A plain character, or a '&' that is not to be decoded.
    write(reinterpret_cast<const char*>(p), 1);
    return p + 1;
  }

  // p points at '&': decodes the reference there, or writes the '&' as text.
  const Byte* reference(const Byte* p, const Byte* end) {
    char scratch[4];
    const std::string_view rest(reinterpret_cast<const char*>(p + 1),
                                static_cast<std::size_t>(end - p - 1));
    const Reference ref = matchReference(rest, scratch);
    if (ref.length == 0) {
      write("&", 1);
      return p + 1;
    }
    const auto* expansion = reinterpret_cast<const Byte*>(ref.utf8.data());
    feed(expansion, expansion + ref.utf8.size(), false);
    return p + 1 + ref.length;
  }

  void blank() {
    if (!inTag_) pendingBlank_ = true;
  }

  // Writes characters that are not white space, after the blank that stands for the white space
  // before them.
  void write(const char* text, std::size_t n) {
    if (inTag_ || n == 0) return;
    if (pendingBlank_ && !out_.empty()) out_.push_back(' ');
    pendingBlank_ = false;
    out_.append(text, n);
  }

  std::string out_;
  bool markup_ = true;  // '<', '>' and '&' are markup; plain text keeps them as characters
  bool inTag_ = false;
  bool pendingBlank_ = false;  // white space seen since the last character written
};

}  // namespace

std::string stripHTML(std::string_view html) {
  Stripper stripper(html.size(), true);
  const auto* begin = reinterpret_cast<const Byte*>(html.data());
  stripper.feed(begin, begin + html.size(), true);
  return stripper.take();
}

std::string foldSpace(std::string_view text) {
  Stripper stripper(text.size(), false);
  const auto* begin = reinterpret_cast<const Byte*>(text.data());
  stripper.feed(begin, begin + text.size(), false);
  return stripper.take();
}
