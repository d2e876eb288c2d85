/*
 * Checks that records decode by the same rules however the text arrives: as whole text, as a
 * streamed document or as a page element, and, for texts without repeated keys, from a parsed
 * tree. Results are compared through written, the encoded text, so one string covers every field.
 * Each row carries a name so a failure points at its case. Further tables check the exact error
 * texts and that malformed text leaves the target untouched.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/json_decode.h"
#include "platform/json_record_stream.h"
#include "testing/json_test_records.h"

namespace {

using namespace json_test;

// One decoding case: ok says whether decoding succeeds, and decoded is the expected record even
// when it fails, since a wrong type does not stop the other fields from being filled.
struct Case {
  const char* name;
  const char* json;
  bool ok;
  const char* decoded;  // as encodeJson writes the document's result
};

// Runs one case through all three decoders, each into a fresh default record. The element decoding
// is compared in full only when it succeeds; on failure only its status is checked.
template <class T>
void expectEveryWay(const Case& c) {
  T text, document, element;
  Status fromText = decodeJsonText(c.json, text);
  EXPECT_EQ(fromText.ok(), c.ok) << c.name << ": " << (fromText ? "" : fromText.error().text);
  EXPECT_EQ(written(text), c.decoded) << c.name;
  EXPECT_EQ(streamDocument(c.json, document).ok(), c.ok) << c.name;
  EXPECT_EQ(written(document), c.decoded) << c.name;
  EXPECT_EQ(streamElement(c.json, element).ok(), c.ok) << c.name;
  if (c.ok) {
    EXPECT_EQ(written(element), c.decoded) << c.name;
  }
}

// Members apply one by one, so a later member overwrites or merges with an earlier one. For
// example, with {"done":"yes","done":true} the string is refused and noted, then true is stored:
// the status fails while done ends true.
TEST(JsonRecordDecoding, RepeatedKeysAreAppliedInOrder) {
  // An unknown key's value is passed over whole, wrong types inside it included, yet "id":[1]
  // still fails its case because id is a known integer field. A list is cleared when its array
  // begins, while a nested record is filled in place.
  const Case cases[] = {
      {"string then integer", R"({"id":"x","id":7})", false,
       R"({"id":7,"title":"","done":false,"people":[],"owner":{"id":0,"name":""}})"},
      {"integer then string", R"({"title":5,"title":"ping"})", false,
       R"({"id":0,"title":"ping","done":false,"people":[],"owner":{"id":0,"name":""}})"},
      {"the last of three, any case", R"({"title":"a","Title":"b","title":"c"})", true,
       R"({"id":0,"title":"c","done":false,"people":[],"owner":{"id":0,"name":""}})"},
      {"exact key then folded key", R"({"title":"a","TITLE":"b"})", true,
       R"({"id":0,"title":"b","done":false,"people":[],"owner":{"id":0,"name":""}})"},
      {"null after a value leaves it", R"({"id":3,"id":null})", true,
       R"({"id":3,"title":"","done":false,"people":[],"owner":{"id":0,"name":""}})"},
      {"nested records merge", R"({"owner":{"id":1},"owner":{"name":"o"}})", true,
       R"({"id":0,"title":"","done":false,"people":[],"owner":{"id":1,"name":"o"}})"},
      {"repeated key inside a nested record", R"({"owner":{"name":"a","name":"b"}})", true,
       R"({"id":0,"title":"","done":false,"people":[],"owner":{"id":0,"name":"b"}})"},
      {"a list starts afresh", R"({"people":[{"name":"a"}],"people":[{"name":"b"}]})", true,
       R"({"id":0,"title":"","done":false,"people":[{"id":0,"name":"b"}],"owner":{"id":0,"name":""}})"},
      {"null keeps a list", R"({"people":[{"name":"a"}],"people":null})", true,
       R"({"id":0,"title":"","done":false,"people":[{"id":0,"name":"a"}],"owner":{"id":0,"name":""}})"},
      {"wrong type in the earlier member", R"({"done":"yes","done":true})", false,
       R"({"id":0,"title":"","done":true,"people":[],"owner":{"id":0,"name":""}})"},
      {"wrong type in a list element", R"({"people":[1,{"name":"p"}],"title":"t"})", false,
       R"({"id":0,"title":"t","done":false,"people":[{"id":0,"name":""},{"id":0,"name":"p"}],"owner":{"id":0,"name":""}})"},
      {"unknown keys ignored", R"({"x":{"id":"no"},"id":[1],"id":2})", false,
       R"({"id":2,"title":"","done":false,"people":[],"owner":{"id":0,"name":""}})"},
  };
  for (const auto& c : cases) expectEveryWay<Item>(c);
}

// Loose has untyped fields: extra takes any value, meta only an object, and raw appears in the
// written text only once its key was present. An untyped value is replaced whole, never merged;
// null replaces extra but leaves meta as it was. A value holding an infinity anywhere, such as
// 1e400 deep in an array, is refused whole, so the field keeps its earlier value.
TEST(JsonRecordDecoding, UntypedFields) {
  // 0.1 and 1e-7 have a fraction or an exponent, so DocumentBuilder converts them with strtod; the
  // large integers are read as integers, and their expected texts are what encodeJson writes for
  // them.
  const Case cases[] = {
      {"a repeated key inside keeps its last value", R"({"extra":{"a":1,"b":[true],"a":2}})", true,
       R"({"name":"","extra":{"a":2,"b":[true]},"meta":{}})"},
      {"a later member replaces the value", R"({"extra":{"a":1},"EXTRA":[2.5,"s",null]})", true,
       R"({"name":"","extra":[2.5,"s",null],"meta":{}})"},
      {"scalar values", R"({"extra":"x","meta":{"k":-1},"name":"n"})", true,
       R"({"name":"n","extra":"x","meta":{"k":-1}})"},
      {"null sets a value and leaves an object", R"({"extra":1,"extra":null,"meta":{"a":1},"meta":null})", true,
       R"({"name":"","extra":null,"meta":{"a":1}})"},
      {"raw records null", R"({"raw":null})", true, R"({"name":"","extra":null,"meta":{},"raw":null})"},
      {"raw keeps any value", R"({"raw":{"id":[1]}})", true, R"({"name":"","extra":null,"meta":{},"raw":{"id":[1]}})"},
      {"an object field refuses an array", R"({"meta":[1],"name":"kept"})", false,
       R"({"name":"kept","extra":null,"meta":{}})"},
      {"an infinity is refused", R"({"extra":{"a":[1e400]},"name":"kept"})", false,
       R"({"name":"kept","extra":null,"meta":{}})"},
      {"an infinity in an object is refused", R"({"meta":{"a":-1e999}})", false,
       R"({"name":"","extra":null,"meta":{}})"},
      {"numbers round correctly", R"({"extra":[0.1,1e-7,9007199254740993,18446744073709551615]})", true,
       R"({"name":"","extra":[0.1,1e-7,9007199254740992,18446744073709552000],"meta":{}})"},
  };
  for (const auto& c : cases) expectEveryWay<Loose>(c);
}

// Only the first wrong type is reported, since the handler keeps its first failure. A list
// element's error names the list's field, a top-level mismatch names no field, and a syntax error
// is reported as invalid JSON even after a wrong type.
TEST(JsonRecordDecoding, ErrorTexts) {
  struct Row {
    const char* name;
    const char* json;
    const char* error;
  };
  const Row rows[] = {
      {"field", R"({"id":"x"})", R"(JSON: cannot decode string into field "id": an integer that fits in 64 bits expected)"},
      {"the first of two", R"({"done":1,"id":"x"})", R"(JSON: cannot decode number into field "done": a boolean expected)"},
      {"list element names the list", R"({"people":["p"]})",
       R"(JSON: cannot decode string into field "people": an object expected)"},
      {"nested field", R"({"owner":{"name":false}})", R"(JSON: cannot decode boolean into field "name": a string expected)"},
      {"top level", "[]", "JSON: cannot decode array where an object is expected"},
      {"malformed", R"({"id":1,})", "invalid JSON: syntax error"},
      {"malformed after a wrong type", R"({"id":"x",)", "invalid JSON: incomplete JSON"},
  };
  for (const auto& r : rows) {
    Item item;
    Status status = decodeJsonText(r.json, item);
    ASSERT_FALSE(status.ok()) << r.name;
    EXPECT_EQ(status.error().text, r.error) << r.name;
  }
  // A page parser refuses a top-level object at once, with its own message rather than a type
  // error.
  std::vector<Item> page;
  RecordArrayStreamParser parser(page);
  EXPECT_EQ(parser.write("{}").error().text, "JSON: a page of a collection is not an array");
}

// decodeJsonText decodes into a copy and keeps it only when the text was well-formed: cut short or
// followed by other text, the title stays "old", while a wrong type still keeps the decoded title
// "new".
TEST(JsonRecordDecoding, MalformedTextLeavesTheTargetUnchanged) {
  struct Row {
    const char* name;
    const char* json;
    const char* title;  // afterwards
  };
  const Row rows[] = {
      {"cut short", R"({"title":"new","id":)", "old"},
      {"text after the value", R"({"title":"new"} x)", "old"},
      {"wrong type", R"({"title":"new","id":"x"})", "new"},
      {"well formed", R"({"title":"new"} )", "new"},
  };
  for (const auto& r : rows) {
    Item item;
    // A title that is not the default shows whether the target was replaced.
    item.Title = "old";
    (void)decodeJsonText(r.json, item);
    EXPECT_EQ(item.Title, r.title) << r.name;
  }
}

// A tree holds no repeated keys; without them, decoding the tree and the text agree.
TEST(JsonRecordDecoding, TreeDecodesAsTextDoes) {
  // These cover folded keys, nested untyped values, an infinity and a wrong type, each of which
  // must succeed or fail alike both ways, and a top-level null, which leaves the record as it was.
  const char* texts[] = {
      R"({"name":"n","extra":{"a":[1,2.5,-3,18446744073709551615,"s",null,true]},"meta":{"m":{}},"raw":[null]})",
      R"({"NAME":"folded","raw":null})",
      R"({"extra":1e400,"name":"kept"})",
      R"({"meta":"wrong","name":"kept"})",
      "null",
  };
  for (const char* text : texts) {
    Loose fromText, fromTree;
    Status textStatus = decodeJsonText(text, fromText);
    // parseJson accepts 1e400 as an infinity; only decoding refuses it, so the tree always parses
    // here.
    auto tree = parseJson(text);
    ASSERT_TRUE(tree.ok()) << text;
    Status treeStatus = decodeJson(tree.value(), fromTree);
    EXPECT_EQ(textStatus.ok(), treeStatus.ok()) << text;
    EXPECT_EQ(written(fromText), written(fromTree)) << text;
  }
}

}  // namespace
