/*
 * Table-driven checks of decodeUtf8 and appendUtf8: each case decodes from offset 0 and compares
 * code point, byte length and validity, and the encoder is checked on one character of each length
 * from one to four bytes.
 */
#include "platform/utf8.h"

#include <gtest/gtest.h>

namespace {

// One decoding expectation; every invalid case expects the replacement character, length 1 and
// valid false, so a caller walking text always moves one byte past bad input.
struct DecodeCase {
  const char* name;
  std::string text;
  char32_t code;
  std::size_t length;
  bool valid;
};

TEST(Utf8, DecodesOneCharacterOrOneInvalidByte) {
  const DecodeCase cases[] = {
      {"ASCII", "a", U'a', 1, true},
      {"two bytes", "\xC3\xA9", 0xE9, 2, true},
      {"three bytes", "\xE2\x80\xA8", 0x2028, 3, true},
      {"four bytes", "\xF0\x9F\x98\x80", 0x1F600, 4, true},
      {"highest scalar", "\xF4\x8F\xBF\xBF", 0x10FFFF, 4, true},
      {"lone continuation byte", "\x80", kReplacementCharacter, 1, false},
      {"over-long two bytes", "\xC0\xAF", kReplacementCharacter, 1, false},
      {"over-long three bytes", "\xE0\x80\xAF", kReplacementCharacter, 1, false},
      {"surrogate", "\xED\xA0\x80", kReplacementCharacter, 1, false},
      {"beyond U+10FFFF", "\xF4\x90\x80\x80", kReplacementCharacter, 1, false},
      {"cut short", "\xE2\x80", kReplacementCharacter, 1, false},
      {"not a lead byte", "\xFF", kReplacementCharacter, 1, false},
  };
  for (const auto& c : cases) {
    Utf8Char decoded = decodeUtf8(c.text, 0);
    EXPECT_EQ(decoded.code, c.code) << c.name;
    EXPECT_EQ(decoded.length, c.length) << c.name;
    EXPECT_EQ(decoded.valid, c.valid) << c.name;
  }
}

// A maximal invalid subsequence is not swallowed whole: each of its bytes is a step of its own.
TEST(Utf8, InvalidRunIsWalkedByteByByte) {
  const std::string text = "a\xF0\x9F\x98z";  // a four-byte sequence cut short after three bytes
  std::size_t steps = 0;
  // Advancing by each decoded length gives 'a' one step, each of the three stranded bytes one step
  // and 'z' one, so 5 steps in all.
  for (std::size_t at = 0; at < text.size(); at += decodeUtf8(text, at).length) ++steps;
  EXPECT_EQ(steps, 5u);
}

TEST(Utf8, EncodesEveryLength) {
  std::string out;
  for (char32_t code : {U'a', char32_t{0xE9}, char32_t{0x2028}, char32_t{0x1F600}}) appendUtf8(out, code);
  EXPECT_EQ(out, "a\xC3\xA9\xE2\x80\xA8\xF0\x9F\x98\x80");
}

}  // namespace
