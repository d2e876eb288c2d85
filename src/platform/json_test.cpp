#include <gtest/gtest.h>

#include "platform/json_array_stream.h"
#include "platform/json_decode.h"
#include "platform/json_parse.h"
#include "platform/json_write.h"

namespace {

struct Inner {
  std::int64_t ID = 0;
  std::string Name;
  template <class Self, class V>
  static void describe(Self& self, V& field) {
    field("id", self.ID);
    field("name", self.Name);
  }
};

struct Sample {
  std::string Text;
  std::int64_t Count = 0;
  bool Flag = false;
  std::vector<Inner> Items;
  Inner Nested;
  std::optional<boost::json::value> Raw;
  std::string Omitted;
  template <class Self, class V>
  static void describe(Self& self, V& field) {
    field("text", self.Text);
    field("count", self.Count);
    field("flag", self.Flag);
    field("items", self.Items);
    field("nested", self.Nested);
    field("raw", self.Raw, FieldOption::kOmitEmpty);
    field("omitted", self.Omitted, FieldOption::kOmitEmpty);
  }
};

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

TEST(JsonDecode, NullAndAbsentLeaveZeroValuesAndRawKeepsNull) {
  Sample s;
  ASSERT_TRUE(decodeJsonText(R"({"text":null,"items":null,"raw":null})", s));
  EXPECT_EQ(s.Text, "");
  EXPECT_TRUE(s.Items.empty());
  ASSERT_TRUE(s.Raw.has_value());
  EXPECT_TRUE(s.Raw->is_null());
}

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
    Sample s;
    auto status = decodeJsonText(std::string_view(c.json), s);
    EXPECT_FALSE(status.ok()) << c.name;
    EXPECT_EQ(s.Text, "kept") << c.name;
  }
}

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

TEST(JsonParse, DeepNestingAndInvalidUtf8AreAccepted) {
  std::string deep(5000, '[');
  deep += std::string(5000, ']');
  EXPECT_TRUE(parseJson(deep).ok());
  EXPECT_TRUE(parseJson("\"\xff\"").ok());
}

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

TEST(JsonStream, StrictModeRefusesTextAfterTheValue) {
  struct Case {
    const char* name;
    std::vector<std::string> pieces;
    bool ok;
  };
  const Case cases[] = {
      {"white space after", {"[1,2]", " \n"}, true},
      {"text in the same piece", {"[1] <html>"}, false},
      {"text in a later piece", {"[1]", "  x"}, false},
  };
  for (const auto& c : cases) {
    JsonStreamParser parser(JsonStreamParser::Trailing::kRefuse);
    bool ok = true;
    for (const auto& piece : c.pieces) ok = parser.write(piece).ok() && ok;
    ok = parser.finish().ok() && ok;
    EXPECT_EQ(ok, c.ok) << c.name;
  }
}

TEST(JsonStream, IncompleteValueFails) {
  JsonStreamParser parser;
  ASSERT_TRUE(parser.write(R"({"a":)").ok());
  EXPECT_FALSE(parser.finish().ok());
}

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
  };
  for (const auto& c : cases) {
    auto value = parseJson(c.input);
    ASSERT_TRUE(value.ok()) << c.input;
    JsonWriter w;
    w.untyped(value.value());
    EXPECT_EQ(w.text(), c.expected) << c.input;
  }
}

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

namespace {

// Feeds the text one byte at a time and collects the elements, written back as JSON.
Status streamArray(std::string_view text, std::vector<std::string>& elements,
                   JsonArrayStreamParser::MemberFilter wanted = {}) {
  JsonArrayStreamParser parser([&](const boost::json::value& element) -> Status {
    JsonWriter w;
    w.untyped(element);
    if (w.text() == "\"stop\"") return makeError("stopped by the sink");
    elements.push_back(w.text());
    return {};
  }, std::move(wanted));
  for (char c : text) {
    if (Status written = parser.write(std::string_view(&c, 1)); !written) return written;
  }
  return parser.finish();
}

TEST(JsonArrayStream, HandsOverEachElement) {
  std::vector<std::string> elements;
  ASSERT_TRUE(streamArray(R"( [1, "two", {"b":[3,{"c":null}],"a":true}, [[]], null, 2.5] )", elements));
  EXPECT_EQ(elements, (std::vector<std::string>{"1", "\"two\"", R"({"a":true,"b":[3,{"c":null}]})", "[[]]", "null",
                                                 "2.5"}));
}

TEST(JsonArrayStream, PageShapes) {
  struct Case {
    const char* name;
    const char* text;
    bool ok;
    std::size_t elements;
  };
  const Case cases[] = {
      {"empty array", "[]", true, 0},
      {"null page", "null", true, 0},
      {"object page", R"({"a":[1]})", false, 0},
      {"string page", R"("x")", false, 0},
      {"text after the array", "[1] x", false, 1},
      {"cut short", "[1, {\"a\":", false, 1},
      {"sink refuses", R"([1, "stop", 3])", false, 1},
      {"empty", "", false, 0},
  };
  for (const auto& c : cases) {
    std::vector<std::string> elements;
    EXPECT_EQ(streamArray(c.text, elements).ok(), c.ok) << c.name;
    EXPECT_EQ(elements.size(), c.elements) << c.name;
  }
}

TEST(JsonArrayStream, UnwantedMembersAreSkipped) {
  std::vector<std::string> elements;
  auto wanted = [](std::string_view key) { return key == "a" || key == "B" || key == "c"; };
  ASSERT_TRUE(streamArray(R"([{"skip":0,"a":1,"x":{"a":[1,{"y":2}],"b":"s"},"B":"s","y":"long text \u0041",)"
                          R"("c":{"skip":[],"d":null},"z":[[{}]]}, {"x":1}, [{"x":1}], 5])",
                          elements, wanted));
  EXPECT_EQ(elements, (std::vector<std::string>{R"({"B":"s","a":1,"c":{"d":null,"skip":[]}})", "{}", R"([{"x":1}])",
                                                 "5"}));
}

}  // namespace
