/*
 * Table-driven tests for the small text helpers: query parsing and form encoding, percent-encoding
 * both ways, ASCII case and classes, hex digits, HTML escaping, quoting, Unicode trimming and
 * folding, UTF-8 prefixes, and random hex with constant-time comparison. Each table loop streams
 * the row's name or input into the failure message, so a failing row names itself. The trimming
 * test checks the ASCII shortcut against ICU's own White_Space property for every byte below 0x80,
 * so the two cannot drift apart.
 */
#include <gtest/gtest.h>
#include <unicode/uchar.h>

#include <optional>

#include "platform/ascii.h"
#include "platform/hex.h"
#include "platform/html_escape.h"
#include "platform/percent_encoding.h"
#include "platform/query.h"
#include "platform/quote.h"
#include "platform/secure.h"
#include "platform/unicode.h"

TEST(Query, FirstValue) {
  struct Case {
    const char* query;
    const char* expected;
  };
  // The rows show the rules: the first usable value wins, a pair whose escape will not decode or
  // that holds ';' is passed over for a later one, keys are decoded before matching, and a bare
  // key or an empty query gives an empty result.
  const Case cases[] = {
      {"key=a+b%21", "a b!"}, {"x=1&key=first&key=second", "first"}, {"key", ""},
      {"key=%zz&key=ok", "ok"}, {"k%65y=v", "v"}, {"key=a;b&key=c", "c"}, {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(firstQueryValue(c.query, "key"), c.expected) << c.query;
}

TEST(Query, FormEncodingSortsKeys) {
  // Keys come out sorted whatever order they were given in; a blank becomes '+', '/' is escaped
  // and '~' stays.
  EXPECT_EQ(encodeForm({{"type", "web server"}, {"client_id", "a/b"}, {"state", "~x"}}),
            "client_id=a%2Fb&state=~x&type=web+server");
}

TEST(Query, ComponentEscape) {
  struct Case {
    const char* name;
    const char* text;
    const char* expected;
  };
  // A blank becomes '+', so a literal '+' has to be escaped to stay distinct from it; escapes use
  // upper-case hex digits.
  const Case cases[] = {
      {"unreserved stay", "aZ09-._~", "aZ09-._~"},
      {"blank is a plus", "a b", "a+b"},
      {"plus is escaped", "a+b", "a%2Bb"},
      {"timestamp colons", "2024-03-05T07:08:09Z", "2024-03-05T07%3A08%3A09Z"},
      {"upper-case hex digits", "\x01\xff/", "%01%FF%2F"},
  };
  for (const auto& c : cases) EXPECT_EQ(escapeQueryComponent(c.text), c.expected) << c.name;
}

TEST(PercentEncoding, Encode) {
  // The predicate picks the bytes that stay; every other byte becomes %XX, and empty input gives
  // empty output.
  EXPECT_EQ(percentEncode("a b/\x7f", [](unsigned char c) { return isUnreserved(c); }), "a%20b%2F%7F");
  EXPECT_EQ(percentEncode("a\nb", [](unsigned char c) { return c >= 0x20; }), "a%0Ab");
  EXPECT_EQ(percentEncode("", [](unsigned char) { return false; }), "");
}

TEST(PercentEncoding, Decode) {
  struct Case {
    const char* name;
    const char* text;
    const char* path;                 // percentDecodePath
    std::optional<std::string> form;  // percentDecodeForm
  };
  // The path decoder keeps '+' and leaves malformed escapes as written, while the form decoder
  // turns '+' into a blank and refuses the whole text on any malformed escape; "%2541" is decoded
  // once only, to "%41".
  const Case cases[] = {
      {"plain", "abc", "abc", "abc"},
      {"escapes of either case", "%41%2f%2F", "A//", "A//"},
      {"plus", "a+b", "a+b", "a b"},
      {"lone percent", "100%", "100%", std::nullopt},
      {"percent before one digit", "%4", "%4", std::nullopt},
      {"percent before non-hex", "%zz1", "%zz1", std::nullopt},
      {"escaped percent", "%2541", "%41", "%41"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(percentDecodePath(c.text), c.path) << c.name;
    EXPECT_EQ(percentDecodeForm(c.text), c.form) << c.name;
  }
}

TEST(Ascii, CaseAndClasses) {
  EXPECT_EQ(toLowerAscii("Content-TYPE \xC3\x89"), "content-type \xC3\x89");
  EXPECT_TRUE(equalsIgnoringCase("Content-Type", "content-type"));
  EXPECT_FALSE(equalsIgnoringCase("Content-Type", "content-typ"));
  EXPECT_FALSE(equalsIgnoringCase("\xC3\x89", "\xC3\xA9"));  // only ASCII letters fold
  EXPECT_FALSE(equalsIgnoringCase("[", "{"));                   // 0x5B and 0x7B differ by 32 too
  EXPECT_TRUE(isAsciiAlnum('z') && isAsciiAlnum('0') && !isAsciiAlnum('-') && !isAsciiAlpha('5'));
}

TEST(Hex, DigitsBothWays) {
  std::string out;
  // With no digit table, appendHexByte writes lower case; hexDigitValue takes either case and
  // gives -1 for a non-digit.
  appendHexByte(out, 0xAB);
  appendHexByte(out, 0x0F, kUpperHexDigits);
  EXPECT_EQ(out, "ab0F");
  EXPECT_EQ(hexDigitValue('f'), 15);
  EXPECT_EQ(hexDigitValue('F'), 15);
  EXPECT_EQ(hexDigitValue('9'), 9);
  EXPECT_EQ(hexDigitValue('g'), -1);
}

TEST(HtmlEscape, EscapesMarkupCharacters) {
  EXPECT_EQ(escapeHTML(R"(<a href="x">R&D's</a>)"), "&lt;a href=&#34;x&#34;&gt;R&amp;D&#39;s&lt;/a&gt;");
}

TEST(Quote, Escapes) {
  struct Case {
    std::string input;
    std::string expected;
  };
  // Printable characters, non-ASCII ones included, keep their raw bytes, as the last row shows;
  // only the other characters are escaped.
  const Case cases[] = {
      {"", R"("")"},
      {"Basecamp_list_projects ", R"("Basecamp_list_projects ")"},
      {"a\"b\\c", R"("a\"b\\c")"},
      {"\a\b\f\n\r\t\v", R"("\a\b\f\n\r\t\v")"},
      {"\x01\x7f", R"("\x01\x7f")"},
      {"\xff", R"("\xff")"},
      {"\xC2\xA0", R"("\u00a0")"},
      {"\xE2\x80\xA8", R"("\u2028")"},
      {"\xF3\xA0\x80\x81", R"("\U000e0001")"},
      {"caf\xC3\xA9 \xE2\x80\x94 \xF0\x9F\x98\x80", "\"caf\xC3\xA9 \xE2\x80\x94 \xF0\x9F\x98\x80\""},
  };
  for (const auto& c : cases) EXPECT_EQ(quote(c.input), c.expected) << c.input;
}

TEST(Unicode, TrimLowerFold) {
  EXPECT_EQ(trimSpace("\xE3\x80\x80 a b\t\xC2\x85"), "a b");
  EXPECT_EQ(trimSpace(" \t "), "");
  EXPECT_EQ(trimSpace("\xFF a\xC3\xA9 \xFF\x0B"), "\xFF a\xC3\xA9 \xFF");  // invalid bytes are not blanks
  EXPECT_EQ(trimSpace(" a\xE3\x80\x80 \t"), "a");                        // wide blank before ASCII ones
  EXPECT_EQ(trimSpace("\xC3\xA9\xE3\x80\x80"), "\xC3\xA9");
  EXPECT_EQ(trimSpace("\xE3\x80\x80"), "");
  // ASCII is trimmed without ICU: the same characters as ICU's White_Space property.
  for (int c = 0; c < 0x80; ++c) {
    // The text is 'a' plus one byte, NUL included, so a blank byte must be trimmed off the end and
    // any other byte kept.
    std::string text{'a', static_cast<char>(c)};
    bool blank = u_isUWhiteSpace(c);
    EXPECT_EQ(trimSpace(text), blank ? "a" : text) << "byte " << c;
  }
  EXPECT_EQ(toLowerSimple("\xC3\x89T\xC3\x89 \xCE\xA3"), "\xC3\xA9t\xC3\xA9 \xCF\x83");
  EXPECT_TRUE(equalFold("ACTIVE", "active"));
  EXPECT_TRUE(equalFold("\xC3\x89t\xC3\xA9", "\xC3\xA9T\xC3\x89"));
  EXPECT_FALSE(equalFold("active", "archived"));
}

TEST(Unicode, InvalidBytesCountAsReplacementCharacters) {
  const std::string replacement = "\xEF\xBF\xBD";
  // The literals are split because a C++ hex escape takes every following hex digit: "\xffB" would
  // be one out-of-range escape, not two characters.
  EXPECT_EQ(toLowerSimple(std::string("A\xff") + "B\xC3"), "a" + replacement + "b" + replacement);
  // A project named a<FF>b is found by the query U+FFFD.
  EXPECT_NE(toLowerSimple(std::string("a\xff") + "b").find(toLowerSimple(replacement)), std::string::npos);
  EXPECT_TRUE(equalFold("a\xff", "A\xEF\xBF\xBD"));
  // Every invalid byte counts as U+FFFD, so any two invalid bytes fold equal.
  EXPECT_TRUE(equalFold("\xfe", "\xff"));
  EXPECT_FALSE(equalFold("\xff", "x"));
}

TEST(Unicode, Utf8PrefixNeverEndsInsideACharacter) {
  struct Case {
    const char* name;
    std::string text;
    std::size_t limit;
    std::string expected;
  };
  // The cut backs up to the start of a character that the limit falls inside. Invalid bytes count
  // as single characters, so a run of stray continuation bytes is cut at the limit itself.
  const Case cases[] = {
      {"short text", "abc", 8, "abc"},
      {"ASCII cut", "abcdef", 4, "abcd"},
      {"limit after a whole character", "ab\xC3\xA9z", 4, "ab\xC3\xA9"},
      {"limit inside a two-byte character", "ab\xC3\xA9z", 3, "ab"},
      {"limit inside a four-byte character", "a\xF0\x9F\x98\x80", 4, "a"},
      {"invalid bytes cut anywhere", "a\x80\x80\x80\x80", 3, "a\x80\x80"},
  };
  for (const auto& c : cases) EXPECT_EQ(utf8Prefix(c.text, c.limit), c.expected) << c.name;
}

TEST(Secure, RandomHexAndComparison) {
  // 24 random bytes give 48 hex digits. Two draws can clash with odds of one in 2^192.
  auto a = randomHex(24);
  ASSERT_TRUE(a.ok());
  EXPECT_EQ(a.value().size(), 48u);
  EXPECT_EQ(a.value().find_first_not_of("0123456789abcdef"), std::string::npos);
  EXPECT_NE(a.value(), randomHex(24).value());
  EXPECT_TRUE(constantTimeEquals("abc", "abc"));
  EXPECT_FALSE(constantTimeEquals("abc", "abd"));
  // Unequal lengths are refused before any byte is compared.
  EXPECT_FALSE(constantTimeEquals("abc", "ab"));
}
