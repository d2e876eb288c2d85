/*
 * Tests the JSON decoder, the parser, the streaming parser and the writer against one record type,
 * Sample, whose describe lists each field's key and option. The decoding tests cover key matching,
 * null handling, type errors that still let other fields fill, and the shapes accepted at top
 * level. The parse tests cover nesting depth and bytes that are not valid UTF-8. The writer tests
 * cover number text, string escaping, field order and key sorting, and each table tags a failure
 * with its case.
 */
#include <gtest/gtest.h>

#include "platform/json_decode.h"
#include "platform/json_parse.h"
#include "platform/json_write.h"
#include "testing/json_test_records.h"

namespace {

// An id and a name: the shared test record.
using Inner = json_test::Person;

// Self is a template parameter, so the same field list serves a const record (as the writer calls
// it) or a mutable one.
struct Sample {
  std::string Text;
  std::int64_t Count = 0;
  bool Flag = false;
  std::vector<Inner> Items;
  Inner Nested;
  // A JSON null sets Raw to a held null rather than leaving it empty, which lets the writer tell
  // "raw":null apart from a left-out key.
  std::optional<boost::json::value> Raw;
  std::string Omitted;
  template <class Self, class V>
  static void describe(Self& self, V& field) {
    field("text", self.Text);
    field("count", self.Count);
    field("flag", self.Flag);
    field("items", self.Items);
    field("nested", self.Nested);
    // With kOmitEmpty, Raw is skipped only when the optional holds nothing and Omitted only when
    // its string is empty, so a default Sample has neither key.
    field("raw", self.Raw, FieldOption::kOmitEmpty);
    field("omitted", self.Omitted, FieldOption::kOmitEmpty);
  }
};

// "TEXT", "Flag" and "ID" reach their fields by case-insensitive match, the unknown key and its
// nested value are ignored, and Raw stays empty because "raw" is absent.
TEST(JsonDecode, FillsFieldsByExactThenCaseInsensitiveKey) {
  Sample s;
  ASSERT_TRUE(decodeJsonText(R"({"TEXT":"a","count":3,"Flag":true,"unknown":{"x":[1]},
      "items":[{"id":1,"name":"x"},{"ID":2}],"nested":{"Name":"n"}})", s));
  EXPECT_EQ(s.Text, "a");
  EXPECT_EQ(s.Count, 3);
  EXPECT_TRUE(s.Flag);
  ASSERT_EQ(s.Items.size(), 2u);
  EXPECT_EQ(s.Items[1].ID, 2);
  EXPECT_EQ(s.Nested.Name, "n");
  EXPECT_FALSE(s.Raw.has_value());
}

// A null for a string or a list leaves its zero value; only the optional untyped field records the
// null itself.
TEST(JsonDecode, NullAndAbsentLeaveZeroValuesAndRawKeepsNull) {
  Sample s;
  ASSERT_TRUE(decodeJsonText(R"({"text":null,"items":null,"raw":null})", s));
  EXPECT_EQ(s.Text, "");
  EXPECT_TRUE(s.Items.empty());
  ASSERT_TRUE(s.Raw.has_value());
  EXPECT_TRUE(s.Raw->is_null());
}

// Each case sets a good "text" beside one bad value, so a type error must fail the decode without
// stopping the other fields. 1.0 is refused for an integer despite having no fraction,
// 9223372036854775808 is one past INT64_MAX, and the last bad value sits inside "nested".
TEST(JsonDecode, WrongTypeFailsButFillsTheOtherFields) {
  struct Case {
    const char* name;
    const char* json;
  };
  const Case cases[] = {
      {"string for integer", R"({"count":"3","text":"kept"})"},
      {"fraction for integer", R"({"count":1.5,"text":"kept"})"},
      {"whole float for integer", R"({"count":1.0,"text":"kept"})"},
      {"beyond int64", R"({"count":9223372036854775808,"text":"kept"})"},
      {"string for bool", R"({"flag":"true","text":"kept"})"},
      {"object for list", R"({"items":{},"text":"kept"})"},
      {"number for string", R"({"text":"kept","nested":{"name":5}})"},
  };
  for (const auto& c : cases) {
    // A fresh Sample per case, so "kept" cannot carry over from an earlier case.
    Sample s;
    auto status = decodeJsonText(std::string_view(c.json), s);
    EXPECT_FALSE(status.ok()) << c.name;
    EXPECT_EQ(s.Text, "kept") << c.name;
  }
}

// Only an object or null is accepted at top level; empty text and trailing non-blank text fail,
// while surrounding whitespace does not. The same s is reused, and INT64_MIN fits exactly.
TEST(JsonDecode, TopLevelShapes) {
  Sample s;
  EXPECT_TRUE(decodeJsonText(std::string_view("null"), s).ok());
  EXPECT_FALSE(decodeJsonText(std::string_view("[]"), s).ok());
  EXPECT_FALSE(decodeJsonText(std::string_view(""), s).ok());
  EXPECT_FALSE(decodeJsonText(std::string_view("{} x"), s).ok());
  EXPECT_TRUE(decodeJsonText(std::string_view(" {}\n"), s).ok());
  EXPECT_TRUE(decodeJsonText(std::string_view(R"({"count":-9223372036854775808})"), s).ok());
  EXPECT_EQ(s.Count, INT64_MIN);
}

// 5000 nested arrays and an invalid UTF-8 byte inside a string both parse, so the parser imposes
// no depth limit and does not check UTF-8.
TEST(JsonParse, DeepNestingAndInvalidUtf8AreAccepted) {
  std::string deep(5000, '[');
  deep += std::string(5000, ']');
  EXPECT_TRUE(parseJson(deep).ok());
  EXPECT_TRUE(parseJson("\"\xff\"").ok());
}

// done() turns true once the first value closes, even in the middle of a chunk; the rest of that
// chunk is not parsed, so the trailing text does not make write fail.
TEST(JsonStream, StopsAfterFirstValue) {
  JsonStreamParser parser;
  ASSERT_TRUE(parser.write(R"({"a":[1,2)").ok());
  EXPECT_FALSE(parser.done());
  ASSERT_TRUE(parser.write(R"(]} trailing garbage)").ok());
  EXPECT_TRUE(parser.done());
  auto value = parser.finish();
  ASSERT_TRUE(value.ok());
  EXPECT_EQ(value.value().at("a").as_array().size(), 2u);
}

// finish on a value cut short is an error, not a partial value.
TEST(JsonStream, IncompleteValueFails) {
  JsonStreamParser parser;
  ASSERT_TRUE(parser.write(R"({"a":)").ok());
  EXPECT_FALSE(parser.finish().ok());
}

// Every untyped number passes through a double: 12345678901234567890 loses digits beyond the
// seventeenth, and 9007199254740993 (2^53 + 1) rounds to 2^53. "-0" parses as an integer, while
// "-0.0" is a negative-zero double.
TEST(JsonWrite, NumbersInShortestForm) {
  struct Case {
    const char* input;
    const char* expected;
  };
  const Case cases[] = {
      {"1.0", "1"},
      {"12345678901234567890", "12345678901234567000"},
      {"0.1", "0.1"},
      {"1e21", "1e+21"},
      {"1e20", "100000000000000000000"},
      {"1e-7", "1e-7"},
      {"0.000001", "0.000001"},
      {"-2.5", "-2.5"},
      {"1.5e300", "1.5e+300"},
      {"123456789.125", "123456789.125"},
      {"0", "0"},
      {"5e-324", "5e-324"},
      {"9007199254740993", "9007199254740992"},
      // Whole numbers take a shorter road: the same text on both sides of its bounds.
      {"1", "1"},
      {"-7", "-7"},
      {"-0", "0"},  // an integer: no sign to keep
      {"-0.0", "-0"},
      {"9007199254740991", "9007199254740991"},
      {"-9007199254740991", "-9007199254740991"},
      {"9007199254740992", "9007199254740992"},
      {"1000000000000001", "1000000000000001"},
      {"123.0e1", "1230"},
  };
  for (const auto& c : cases) {
    auto value = parseJson(c.input);
    ASSERT_TRUE(value.ok()) << c.input;
    JsonWriter w;
    w.untyped(value.value());
    EXPECT_EQ(w.text(), c.expected) << c.input;
  }
}

// The case "surrogate encoding" gets one replacement escape per byte, and so does "invalid bytes",
// including a lead byte cut off at the end.
TEST(JsonWrite, StringsAreHtmlSafe) {
  struct Case {
    const char* name;
    std::string input;
    std::string expected;
  };
  const Case cases[] = {
      {"html", "<a&b>", R"("\u003ca\u0026b\u003e")"},
      {"controls", "a\nb\t\x01", R"("a\nb\t\u0001")"},
      {"quote and backslash", "\"\\", R"("\"\\")"},
      {"em dash stays raw", "a \xE2\x80\x94 b", "\"a \xE2\x80\x94 b\""},
      {"line separators", "\xE2\x80\xA8\xE2\x80\xA9", R"("\u2028\u2029")"},
      {"invalid bytes", "a\xff\xc3", R"("a\ufffd\ufffd")"},
      {"surrogate encoding", "\xED\xA0\x80", R"("\ufffd\ufffd\ufffd")"},
      {"four-byte", "\xF0\x9F\x98\x80", "\"\xF0\x9F\x98\x80\""},
  };
  for (const auto& c : cases) {
    std::string out;
    appendJsonString(out, c.input);
    EXPECT_EQ(out, c.expected) << c.name;
  }
}

// Nested is written as a full object even at its zero value. Untyped object keys sort by byte
// value at each level, so "B" comes before "a" and "b".
TEST(JsonWrite, RecordsInDeclaredOrderAndMapsSorted) {
  Sample s;
  s.Text = "t";
  s.Items.push_back({7, "x"});
  EXPECT_EQ(encodeJson(s),
            R"({"text":"t","count":0,"flag":false,"items":[{"id":7,"name":"x"}],"nested":{"id":0,"name":""}})");
  s.Raw = boost::json::value(nullptr);
  EXPECT_NE(encodeJson(s).find(R"("raw":null)"), std::string::npos);
  auto map = parseJson(R"({"b":1,"a":{"z":true,"y":null},"B":[]})");
  ASSERT_TRUE(map.ok());
  JsonWriter w;
  w.untyped(map.value());
  EXPECT_EQ(w.text(), R"({"B":[],"a":{"y":null,"z":true},"b":1})");
}

}  // namespace
