/*
 * Checks that lone surrogate escapes decode as U+FFFD and valid pairs as their character. Each
 * case goes through parseJson and through JsonStreamParser fed whole, split at every pair of cut
 * points, and byte by byte, so every way a held-back escape can be cut is met. The last tests
 * drive LoneSurrogateFilter directly: text without a backslash comes out as one run on the
 * caller's bytes, and a write holds back only the escape it cannot yet decide, which finish() then
 * hands on.
 */
#include "platform/json_surrogates.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/json_parse.h"

namespace {

const std::string kReplacement = "\xEF\xBF\xBD";  // U+FFFD in UTF-8
const std::string kGrin = "\xF0\x9F\x98\x80";      // U+1F600, written as the pair \ud83d\ude00

struct Case {
  const char* name;
  std::string json;     // a JSON string literal
  std::string decoded;  // its value
};

const std::vector<Case>& cases() {
  // After a high escape, only a backslash, a u, a d and a hex digit from C up start a low half. An
  // escaped backslash, another escape or a second high half therefore make the first one lone,
  // while a pair written in mixed case still decodes.
  static const std::vector<Case> table = {
      {"high alone", R"("\ud800")", kReplacement},
      {"low alone", R"("\udc00")", kReplacement},
      {"reversed pair", R"("\udc00\ud800")", kReplacement + kReplacement},
      {"high then a plain character", R"("\ud800x")", kReplacement + "x"},
      {"high then high", R"("\ud800\ud800")", kReplacement + kReplacement},
      {"high then a valid pair", R"("\ud800\ud83d\ude00")", kReplacement + kGrin},
      {"high then another escape", R"("\ud800\n")", kReplacement + "\n"},
      {"high then a plain escape", R"("\ud800\u0041")", kReplacement + "A"},
      {"high then an escaped backslash", R"("\ud800\\udc00")", kReplacement + "\\udc00"},
      {"upper and mixed case", R"("\uD800\uDc00\uDBFF")", "\xF0\x90\x80\x80" + kReplacement},
      {"valid pair", R"("\ud83d\ude00")", kGrin},
      {"valid pair in upper case", R"("\uD83D\uDE00")", kGrin},
      {"escaped backslash", R"("\\ud800")", "\\ud800"},
      {"escaped backslash then a lone one", R"("\\\ud800")", "\\" + kReplacement},
      {"lone at the end of a longer text", R"("abc def \ud83d")", "abc def " + kReplacement},
      {"no escapes", R"("plain text")", "plain text"},
  };
  return table;
}

// A failure or a non-string becomes a placeholder, so a bad result shows up as a mismatch in the
// expectation.
std::string decodedString(const Result<boost::json::value>& value) {
  if (!value || !value.value().is_string()) return "<not a string>";
  const auto& s = value.value().get_string();
  return std::string(s.data(), s.size());
}

// Streams `text` in the pieces that the cut points give.
Result<boost::json::value> streamed(const std::string& text, const std::vector<std::size_t>& cuts) {
  JsonStreamParser parser;
  std::size_t from = 0;
  for (std::size_t cut : cuts) {
    if (Status written = parser.write(std::string_view(text).substr(from, cut - from)); !written) return written.error();
    from = cut;
  }
  if (Status written = parser.write(std::string_view(text).substr(from)); !written) return written.error();
  return parser.finish();
}

TEST(JsonSurrogates, LoneEscapesDecodeAsReplacementCharacters) {
  for (const auto& c : cases()) {
    EXPECT_EQ(decodedString(parseJson(c.json)), c.decoded) << c.name;
    EXPECT_EQ(decodedString(streamed(c.json, {})), c.decoded) << c.name;
  }
}

TEST(JsonSurrogates, SameResultSplitAtEveryPairOfBoundaries) {
  for (const auto& c : cases()) {
    for (std::size_t i = 0; i <= c.json.size(); ++i) {
      // Cuts run from 0 to the text's size and may be equal, so empty pieces are written too. Two
      // cuts inside one pair make the filter carry held bytes across three writes.
      for (std::size_t j = i; j <= c.json.size(); ++j) {
        EXPECT_EQ(decodedString(streamed(c.json, {i, j})), c.decoded) << c.name << " cut at " << i << ", " << j;
      }
    }
  }
}

TEST(JsonSurrogates, SameResultInOneBytePieces) {
  for (const auto& c : cases()) {
    std::vector<std::size_t> cuts;
    for (std::size_t i = 1; i < c.json.size(); ++i) cuts.push_back(i);
    EXPECT_EQ(decodedString(streamed(c.json, cuts)), c.decoded) << c.name;
  }
}

TEST(JsonSurrogates, KeysAndMalformedEscapes) {
  struct Row {
    const char* name;
    const char* json;
    bool ok;
  };
  const Row rows[] = {
      {"lone in a key", R"({"\ud800":1})", true},
      {"lone in a nested value", R"({"a":[{"b":"x\udfff"}]})", true},
      {"text cut after a high escape", R"("\ud800)", false},
      {"text cut inside an escape", R"("\ud8)", false},
      {"high then a broken escape", R"("\ud800\uzzzz")", false},
      {"backslash outside a string", R"(\ud800)", false},
  };
  for (const auto& r : rows) {
    EXPECT_EQ(parseJson(r.json).ok(), r.ok) << r.name;
    // One cut after the first byte sends every text through the streaming filter. Rewriting a lone
    // escape does not make text valid that is unterminated, carries a broken escape, or has the
    // escape outside a string.
    EXPECT_EQ(streamed(r.json, {1}).ok(), r.ok) << r.name;
  }
  auto key = parseJson(R"({"\ud800":1})");
  ASSERT_TRUE(key.ok());
  EXPECT_TRUE(key.value().get_object().contains(kReplacement));
}

TEST(JsonSurrogates, TextWithoutBackslashIsPassedOnUncopied) {
  LoneSurrogateFilter filter;
  std::string text = R"({"a":"plain","b":[1,2]})";
  std::vector<std::string_view> runs;
  ASSERT_TRUE(filter.write(text, [&](std::string_view run) {
    runs.push_back(run);
    return true;
  }));
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].data(), text.data());
  EXPECT_EQ(runs[0].size(), text.size());
}

TEST(JsonSurrogates, HoldsBackOnlyAnUndecidedEscape) {
  struct Row {
    const char* name;
    std::string piece;
    std::size_t passed;  // bytes handed on before finish()
  };
  // A backslash at the end, an unfinished escape, or a high escape with none or only part of its
  // low half is held back from the backslash on, so 3 bytes pass. Once a non-low escape follows,
  // the high one is replaced at once and all 11 bytes pass.
  const Row rows[] = {
      {"backslash at the end", R"("ab\)", 3},
      {"unfinished escape", R"("ab\u00)", 3},
      {"high escape at the end", R"("ab\ud800)", 3},
      {"high escape and part of a low one", R"("ab\ud800\udc)", 3},
      {"high escape then something else", R"("ab\ud800\n)", 11},
      {"complete escape", R"("ab\u0041)", 9},
      {"escaped backslash at the end", R"("ab\\)", 5},
  };
  for (const auto& r : rows) {
    LoneSurrogateFilter filter;
    std::string out;
    auto collect = [&out](std::string_view run) {
      out.append(run);
      return true;
    };
    ASSERT_TRUE(filter.write(r.piece, collect)) << r.name;
    EXPECT_EQ(out.size(), r.passed) << r.name;
    ASSERT_TRUE(filter.finish(collect)) << r.name;
    EXPECT_EQ(out.size(), r.piece.size()) << r.name;
  }
}

}  // namespace
