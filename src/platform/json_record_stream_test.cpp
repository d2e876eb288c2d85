/*
 * Tests decoding straight from parser events: how kStream and kExact treat text after the value,
 * that a page gives exactly what decoding each element on its own gives, and which pages
 * RecordArrayStreamParser refuses.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/json_decode.h"
#include "platform/json_record_stream.h"
#include "testing/json_test_records.h"

namespace {

using namespace json_test;

// After the first object closes, done() turns true and nothing more is examined. So the second
// object, the garbage and the unclosed brace neither fail nor change the title.
TEST(JsonRecordDecoding, StreamEndsAtTheFirstValue) {
  Item item;
  RecordDecoder decoder(item, JsonInput::kStream);
  ASSERT_TRUE(decoder.write(R"({"title":"a","people":[)"));
  EXPECT_FALSE(decoder.done());
  ASSERT_TRUE(decoder.write(R"(]} {"title":"b"} and anything at all {)"));
  EXPECT_TRUE(decoder.done());
  ASSERT_TRUE(decoder.write("more"));
  ASSERT_TRUE(decoder.finish());
  EXPECT_EQ(item.Title, "a");

  Item cut;
  RecordDecoder incomplete(cut, JsonInput::kStream);
  ASSERT_TRUE(incomplete.write(R"({"title":"a")"));
  EXPECT_FALSE(incomplete.finish().ok());
  EXPECT_TRUE(incomplete.malformed());
}

TEST(JsonRecordDecoding, ExactTextAllowsOnlyWhiteSpaceAfter) {
  struct Row {
    const char* name;
    const char* json;
    bool ok;
  };
  // Empty and white-space-only text hold no value and fail. In the last row, the text after the
  // value is a lone surrogate escape outside any string, and it must still count as trailing text.
  const Row rows[] = {
      {"white space", " {}\r\n\t ", true},   {"null", "null", true},
      {"second value", "{} {}", false},      {"garbage", "{}x", false},
      {"empty", "", false},                  {"only white space", "  ", false},
      {"lone surrogate after", "{} \\ud800", false},
  };
  for (const auto& r : rows) {
    Item text, streamed;
    EXPECT_EQ(decodeJsonText(r.json, text).ok(), r.ok) << r.name;
    RecordDecoder decoder(streamed, JsonInput::kExact);
    EXPECT_EQ(feedBytes(r.json, decoder).ok(), r.ok) << r.name;
  }
}

// Each element of a page, decoded as its own document, gives what the page gives.
TEST(JsonRecordDecoding, PageDecodesAsTheDocumentDecoderDoes) {
  // The first page mixes a repeated id, keys in other letter cases, a lone surrogate, a null
  // person, unknown nested members and a null element. The second has nulls and repeated keys, and
  // the third is empty.
  const std::vector<std::vector<const char*>> pages = {
      {R"({"id":1,"Title":"a \u00e9\n \ud800","done":true,"people":[{"name":"x"},null,{"NAME":"y","extra":[1,{"a":2}]}],)"
       R"("owner":{"name":"o"},"unknown":{"deep":[[{"id":"not ours"}]]},"id":2})",
       "null", "{}"},
      {R"({"title":null,"people":null,"owner":null})", R"({"title":"x","TITLE":"y","owner":{"id":1},"owner":{"id":2}})"},
      {},
  };
  for (const auto& elements : pages) {
    std::string page = "[";
    // Both lists start with one item already in them, so the page must append its elements after
    // it rather than replace the list.
    std::vector<Item> decoded(1, Item{99, "kept", false, {}, {}});
    for (const char* element : elements) {
      if (page.size() > 1) page += ",";
      page += element;
      ASSERT_TRUE(decodeJsonText(element, decoded.emplace_back())) << element;
    }
    page += "]";
    std::vector<Item> streamed(1, Item{99, "kept", false, {}, {}});
    RecordArrayStreamParser parser(streamed);
    ASSERT_TRUE(feedBytes(page, parser)) << page;
    EXPECT_EQ(encodeJson(streamed), encodeJson(decoded)) << page;
  }
}

TEST(RecordArrayStream, Refusals) {
  struct Case {
    const char* name;
    const char* text;
    bool ok;
  };
  // 1.0 arrives as a double, and 9223372036854775808 (one past the int64 maximum) arrives as a
  // uint64 that does not fit; the integer id refuses both.
  const Case cases[] = {
      {"null page", "null", true},
      {"white space after", "[] \n", true},
      {"object page", R"({"id":1})", false},
      {"string page", R"("x")", false},
      {"number page", "5", false},
      {"text after the array", "[{}] x", false},
      {"cut short", R"([{"id":)", false},
      {"id as string", R"([{"id":"1"}])", false},
      {"id with fraction", R"([{"id":1.0}])", false},
      {"id beyond int64", R"([{"id":9223372036854775808}])", false},
      {"done as string", R"([{"done":"yes"}])", false},
      {"people as object", R"([{"people":{}}])", false},
      {"owner as list", R"([{"owner":[]}])", false},
      {"element as string", R"(["x"])", false},
      {"person as number", R"([{"people":[1]}])", false},
      {"lone surrogates", R"([{"title":"\udc00\ud800x"}])", true},
      {"empty", "", false},
  };
  for (const auto& c : cases) {
    std::vector<Item> items;
    RecordArrayStreamParser parser(items);
    EXPECT_EQ(feedBytes(c.text, parser).ok(), c.ok) << c.name;
  }
}

}  // namespace
