/*
 * Tests that splitBatch returns each element's text exactly as written, including repeated keys,
 * and rejects anything that is not a single array. It also tests that looksLikeBatch depends only
 * on a leading bracket after white space.
 */
#include "mcp/batch.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

TEST(Batch, SplitsAnArrayIntoTheTextsOfItsMessages) {
  struct Row {
    const char* name;
    const char* text;
    std::vector<std::string> elements;
  };
  const Row rows[] = {
      {"two messages", R"([{"id":1,"method":"ping"}, {"id":2}])", {R"({"id":1,"method":"ping"})", R"({"id":2})"}},
      {"commas and brackets inside strings", R"([{"m":"a,]}\"[,"},3])", {R"({"m":"a,]}\"[,"})", "3"}},
      {"nested values", "\n[ [1,[2,3]] , {\"a\":{\"b\":[4]}} ]\n", {"[1,[2,3]]", R"({"a":{"b":[4]}})"}},
      {"repeated keys kept as written", R"([{"id":1,"id":2}])", {R"({"id":1,"id":2})"}},
      {"empty", " [ ] ", {}},
  };
  for (const Row& row : rows) {
    auto split = splitBatch(row.text);
    ASSERT_TRUE(split.ok()) << row.name;
    std::vector<std::string> texts(split.value().begin(), split.value().end());
    EXPECT_EQ(texts, row.elements) << row.name;
  }
}

TEST(Batch, RefusesWhatIsNotOneArray) {
  // The texts are a truncated array, two arrays, an object, a trailing comma and an empty body;
  // each fails either the parse or the check for an array.
  for (const char* text : {"[1,", "[1] [2]", "{}", "[1,]", ""}) EXPECT_FALSE(splitBatch(text).ok()) << text;
}

TEST(Batch, RecognisesAnArrayBody) {
  EXPECT_TRUE(looksLikeBatch(" \n[1]"));
  EXPECT_FALSE(looksLikeBatch("{\"a\":[1]}"));
  EXPECT_FALSE(looksLikeBatch("  "));
}
