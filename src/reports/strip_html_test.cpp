/*
 * Tests stripHTML and foldSpace against tables of named inputs and exact outputs, grouped by
 * concern: edge cases, tags, named and numeric references, invalid bytes and white space. Two
 * broader checks go past the tables: every code point is run through stripHTML and compared with
 * ICU's White_Space property, and random byte strings are checked only for the shape of the
 * output.
 */
#include "reports/strip_html.h"

#include <gtest/gtest.h>
#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace {

struct Row {
  const char* name;
  std::string html;
  std::string want;
};

// EXPECT rather than ASSERT, so every row runs and each failure names its row.
void expectRows(const std::vector<Row>& rows) {
  for (const Row& row : rows) EXPECT_EQ(stripHTML(row.html), row.want) << row.name;
}

// The UTF-8 of U+FFFD, the character the header says each invalid byte becomes.
const std::string kFFFD = "\xEF\xBF\xBD";

// The edge cases that matter most for Basecamp fragments.
TEST(StripHTML, SpecEdgeCases) {
  // A block tag inserts no blank, a decoded '<' opens a tag that swallows the rest of the text,
  // and a '>' inside a quoted attribute ends the tag, leaving the quote's tail as text.
  expectRows({
      {"paragraph with bold words", "<p>Ship the <b>new</b>  <strong>release</strong> today</p>",
       "Ship the new release today"},
      {"paragraphs run together", "<p>one</p><p>two</p>", "onetwo"},
      {"line-break tag inserts no blank", "one<br>two", "onetwo"},
      {"escaped tag is removed", "a &lt;b&gt;bold&lt;/b&gt; word", "a bold word"},
      {"decoded less-than hides the rest", "if x &lt; 3 then y", "if x"},
      {"greater-than outside a tag", "a > b", "a b"},
      {"ampersand reference decodes once", "&amp;lt;", "&lt;"},
      {"no-break space reference", "a&nbsp;b", "a b"},
      {"greater-than in an attribute value", "<a title=\"x>y\">link</a>", "y\"link"},
      {"invalid byte outside a tag", "a\x80z", "a" + kFFFD + "z"},
      {"invalid byte inside a tag", "<a \x80>z", "z"},
      {"empty", "", ""},
      {"tags and white space only", " <p> </p>\n<br/>\t", ""},
  });
}

// Tags are found by '<' and '>' alone, whether written or decoded from a reference; quotes and
// comment markers carry no meaning, and an unclosed tag drops everything after it.
TEST(StripHTML, Tags) {
  expectRows({
      {"second less-than inside a tag", "<a <b>c", "c"},
      {"unclosed tag", "text <a href=", "text"},
      {"quotes mean nothing", "<a title='>'>x", "'x"},
      {"comment markers mean nothing", "a<!-- c > d -->b", "a d --b"},
      {"script content shows", "<script>alert(1)</script>", "alert(1)"},
      {"blank before and after a tag", "a <i>b</i> c", "a b c"},
      {"numeric references as delimiters", "&#60;b&#62;x&#x3C;/b&#x3e;", "x"},
      {"reference for greater-than closes a tag", "<a&gt;b", "b"},
      {"reference inside a tag is dropped", "<a href=\"?a=1&amp;b=2\">go</a>", "go"},
      {"expansion after a greater-than", "<a&nvgt;b", "\xE2\x83\x92" "b"},
  });
}

// A name with ';' must match exactly; without one, only the longest legacy name at the start of
// the letter-and-digit run is decoded and the rest stays text. Names are case-sensitive, and a run
// longer than the longest known name is left alone.
TEST(StripHTML, NamedReferences) {
  expectRows({
      {"with semicolon", "&hellip;&mdash;&eacute;", "\xE2\x80\xA6\xE2\x80\x94\xC3\xA9"},
      {"legacy without semicolon", "fish &amp chips &copy 2024", "fish & chips \xC2\xA9 2024"},
      {"legacy at the end", "x &AMP", "x &"},
      {"longest match keeps the rest", "&notit;", "\xC2\xACit;"},
      {"full name with semicolon", "&notin;", "\xE2\x88\x89"},
      {"legacy prefix of a longer run", "&ampx", "&x"},
      {"legacy name before a digit", "&frac345", "\xC2\xBE" "5"},
      {"name that needs its semicolon", "&hellip x", "&hellip x"},
      {"unknown name", "&foo; &bar", "&foo; &bar"},
      {"letter case matters", "&Amp; &aMP;", "&Amp; &aMP;"},
      {"lone ampersand", "a & b &", "a & b &"},
      {"ampersand before punctuation", "&;&-&&", "&;&-&&"},
      {"two characters", "&fjlig;&bne;", "fj=\xE2\x83\xA5"},
      {"two characters, the first a tag delimiter", "a&nvlt;b", "a"},
      {"astral plane", "&Afr;", "\xF0\x9D\x94\x84"},
      {"longest name", "&CounterClockwiseContourIntegral;", "\xE2\x88\xB3"},
      {"over-long name", "&CounterClockwiseContourIntegralX;", "&CounterClockwiseContourIntegralX;"},
      {"decoded ampersand is not decoded again", "&amp;amp; &amp;#65;", "&amp; &#65;"},
  });
}

// Digits are read up to the first non-digit and ';' is optional; a value out of range, however
// long, becomes one replacement character, and values in the windows-1252 range are remapped
// except where the table keeps them.
TEST(StripHTML, NumericReferences) {
  expectRows({
      {"decimal", "&#65;&#233;", "A\xC3\xA9"},
      {"hexadecimal lower x", "&#x41;&#xe9;", "A\xC3\xA9"},
      {"hexadecimal upper X", "&#X41;&#XE9;", "A\xC3\xA9"},
      {"missing semicolon", "&#65B &#x41G", "AB AG"},
      {"missing semicolon at the end", "x&#x41", "xA"},
      {"leading zeros", "&#0000065;", "A"},
      {"zero", "&#0;", kFFFD},
      {"surrogate low end", "&#xD800;", kFFFD},
      {"surrogate high end", "&#57343;", kFFFD},
      {"largest code point", "&#x10FFFF;", "\xF4\x8F\xBF\xBF"},
      {"above the largest code point", "&#x110000;", kFFFD},
      {"huge decimal", "&#99999999999999999999999999;", kFFFD},
      {"huge hexadecimal", "&#xFFFFFFFFFFFFFFFFFFFFFF;x", kFFFD + "x"},
      {"windows-1252 euro", "&#x80;", "\xE2\x82\xAC"},
      {"windows-1252 ellipsis, not white space", "a&#133;b", "a\xE2\x80\xA6" "b"},
      {"windows-1252 last", "&#159;", "\xC5\xB8"},
      {"unassigned 0x81 stays", "&#x81;", "\xC2\x81"},
      {"0xA0 is not remapped", "a&#xA0;b", "a b"},
      {"no digits", "&#;", "&#;"},
      {"no hexadecimal digits", "&#x;", "&#x;"},
      {"not a hexadecimal digit", "&#xg;", "&#xg;"},
      {"hash at the end", "a &#", "a &#"},
      {"decimal refuses hex digits", "&#a;", "&#a;"},
      {"carriage return is white space", "a&#13;b", "a b"},
  });
}

// Each byte of a broken or over-long sequence becomes its own replacement, and a '<' or '&' after
// a lead byte is not absorbed into it.
TEST(StripHTML, InvalidBytes) {
  expectRows({
      {"stray continuation", "\x80\xBF", kFFFD + kFFFD},
      {"truncated sequence", "a\xE2\x82z", "a" + kFFFD + kFFFD + "z"},
      {"truncated at the end", "a\xF0\x9F\x98", "a" + kFFFD + kFFFD + kFFFD},
      {"over-long encoding", "\xC0\xAF\xE0\x80\xAF", kFFFD + kFFFD + kFFFD + kFFFD + kFFFD},
      {"encoded surrogate", "\xED\xA0\x80", kFFFD + kFFFD + kFFFD},
      {"above U+10FFFF", "\xF4\x90\x80\x80", kFFFD + kFFFD + kFFFD + kFFFD},
      {"never valid", "\xF5\xFF", kFFFD + kFFFD},
      {"lead byte before a tag", "\xE2<b>x", kFFFD + "x"},
      {"lead byte before a reference", "\xE2&#x82;", kFFFD + "\xE2\x80\x9A"},
      {"all dropped inside a tag", "<\xE2\x82 \xF0>ok", "ok"},
      {"valid characters kept", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"},
      {"NUL is a character", std::string("a\0b", 3), std::string("a\0b", 3)},
  });
}

// White space means Unicode White_Space, raw or from a reference; zero width and similar format
// characters are kept as text.
TEST(StripHTML, WhiteSpace) {
  expectRows({
      {"leading and trailing", " \t a b \r\n", "a b"},
      {"mixed run", "a \t\n\v\f\r b", "a b"},
      {"ideographic space U+3000", "a\xE3\x80\x80" "b", "a b"},
      {"next line U+0085", "a\xC2\x85" "b", "a b"},
      {"raw no-break space", "a\xC2\xA0\xC2\xA0" "b", "a b"},
      {"no-break space references", "&nbsp;a&nbsp;&#160;&#xA0;b&nbsp;", "a b"},
      {"line and paragraph separators", "a\xE2\x80\xA8" "b\xE2\x80\xA9" "c", "a b c"},
      {"en quad to hair space", "a\xE2\x80\x80" "b\xE2\x80\x8A" "c", "a b c"},
      {"narrow and math spaces", "a\xE2\x80\xAF" "b\xE2\x81\x9F" "c", "a b c"},
      {"ogham space mark", "a\xE1\x9A\x80" "b", "a b"},
      {"zero width space is not white space", "a\xE2\x80\x8B" "b", "a\xE2\x80\x8B" "b"},
      {"mongolian vowel separator is not", "a\xE1\xA0\x8E" "b", "a\xE1\xA0\x8E" "b"},
      {"named references for white space", "a&Tab;&NewLine;b&ThickSpace;c", "a b c"},
      {"white space only", " \xE3\x80\x80&nbsp;\n", ""},
      {"white space across a tag", "a <br> \n b", "a b"},
  });
}

// U8_APPEND_UNSAFE does no range checks, so cp must be a scalar value; the caller skips
// surrogates.
std::string utf8(UChar32 cp) {
  char buf[4];
  int32_t n = 0;
  U8_APPEND_UNSAFE(buf, n, cp);
  return std::string(buf, static_cast<std::size_t>(n));
}

// The hand-written white-space test agrees with ICU's White_Space property everywhere.
TEST(StripHTML, WhiteSpaceAgreesWithIcu) {
  // Each code point sits between two letters, so a white-space one must become exactly one blank
  // and any other must pass unchanged.
  for (UChar32 cp = 0; cp <= 0x10FFFF; ++cp) {
    // The three markup characters would change how the text is read, and surrogates have no UTF-8
    // form.
    if (cp == '<' || cp == '>' || cp == '&' || U_IS_SURROGATE(cp)) continue;
    std::string text = "a";  // built by appending: GCC 12 warns falsely (-Wrestrict) on "a" + s
    text += utf8(cp);
    text += 'b';
    const bool white = u_hasBinaryProperty(cp, UCHAR_WHITE_SPACE);
    ASSERT_EQ(stripHTML(text), white ? "a b" : text) << "U+" << std::hex << cp;
  }
}

// U8_NEXT yields a negative code point for an ill-formed sequence, so a single one means the
// string is not valid UTF-8.
bool validUtf8(const std::string& s) {
  const auto* p = reinterpret_cast<const uint8_t*>(s.data());
  const auto length = static_cast<int32_t>(s.size());
  for (int32_t i = 0; i < length;) {
    UChar32 cp;
    U8_NEXT(p, i, length, cp);
    if (cp < 0) return false;
  }
  return true;
}

// Whatever the input, the output is valid UTF-8 with single inner blanks and no other white space.
TEST(StripHTML, OutputShapeOnRandomBytes) {
  // A fixed seed makes every run use the same inputs, so a failure can be replayed from the logged
  // input.
  std::mt19937 rng(2024);
  // Markup, reference and white-space characters plus lone high bytes, so tags, references and
  // broken sequences come up often.
  const std::string alphabet = "ab <>&;#x9\n\xC2\xA0\x80\xE3\xF0";
  for (int round = 0; round < 20000; ++round) {
    std::string html(rng() % 24, ' ');
    for (char& c : html) c = rng() % 4 == 0 ? static_cast<char>(rng()) : alphabet[rng() % alphabet.size()];
    const std::string text = stripHTML(html);
    ASSERT_TRUE(validUtf8(text)) << html;
    // No tab, line feed, vertical tab, form feed or carriage return survives, and no two blanks
    // are adjacent.
    ASSERT_EQ(text.find_first_of("\t\n\v\f\r"), std::string::npos) << html;
    ASSERT_EQ(text.find("  "), std::string::npos) << html;
    if (!text.empty()) {
      ASSERT_TRUE(text.front() != ' ' && text.back() != ' ') << html;
    }
  }
}

}  // namespace

// The rows reuse Row and kFFFD from the anonymous namespace; foldSpace decodes no references, so
// "&amp;" stays as written.
TEST(FoldSpace, PlainTextKeepsItsMarkupCharacters) {
  const Row rows[] = {
      {"angle brackets and a reference stay", "Keep load < 50% &amp; calm", "Keep load < 50% &amp; calm"},
      {"a tag is text", "Print <strong>banners</strong>", "Print <strong>banners</strong>"},
      {"blanks and line breaks fold", "  Two\n\tlines\u00a0here ", "Two lines here"},
      {"invalid bytes become U+FFFD one by one", "a\xff\xfe b", "a" + kFFFD + kFFFD + " b"},
      {"a lone '>' and '&'", "> & >", "> & >"},
  };
  for (const Row& row : rows) EXPECT_EQ(foldSpace(row.html), row.want) << row.name;
}
