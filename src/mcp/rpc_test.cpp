/*
 * Tests the JSON-RPC envelope helpers. The hand-written result reply must match the record
 * encoding byte for byte, and numeric ids must come back with their original text. It also covers
 * how repeated ids resolve and how isResponse tells a posted response from a request.
 */
#include "mcp/rpc.h"

#include <gtest/gtest.h>

#include "platform/json_decode.h"

namespace {

RPCRequest decoded(const std::string& text) {
  RPCRequest request;
  EXPECT_TRUE(decodeJsonText(text, request).ok()) << text;
  return request;
}

// Decodes a request and encodes a reply to it with `result`.
std::string replyTo(const std::string& text, std::string_view result = "{}") {
  RPCRequest request = decoded(text);
  return encodeResultReply(replyID(request), result);
}

}  // namespace

// The direct writing of a successful reply gives the bytes of the record.
TEST(RPC, ResultReplyMatchesTheRecord) {
  // Integers past 2^53 and 2^64, a trailing fraction zero, escaped strings, an object and a
  // boolean, so both the numberText path and the JsonWriter path of appendID run.
  const char* ids[] = {"1", "-2.5", "9007199254740993", "18446744073709551615", "1.50", R"("abc")",
                       R"("<&>\u2028")", R"({"b":1,"a":[2,null]})", "true"};
  const char* results[] = {"{}", R"({"tools":[{"name":"x"}]})"};
  for (const char* result : results) {
    for (const char* id : ids) {
      RPCRequest request = decoded(std::string(R"({"method":"ping","id":)") + id + "}");
      RPCResponse record;
      record.ID = request.ID;
      record.Result = RawJson{result};
      EXPECT_EQ(encodeResultReply(replyID(request), result), encodeJson(record)) << id;
    }
    // The no-id case, with a null id pointer.
    RPCResponse none;
    none.Result = RawJson{result};
    EXPECT_EQ(encodeResultReply(nullptr, result), encodeJson(none));
  }
}

TEST(RPC, ANumericIdComesBackAsItWasWritten) {
  struct Row {
    const char* name;
    const char* sent;
    const char* echoed;  // nullptr: no id in the reply
  };
  // Only numbers keep their text. Strings are re-encoded HTML-safe, with a lone surrogate becoming
  // U+FFFD, and objects are sorted, with 1.0 written as 1. A null id gives a reply without an id.
  const Row rows[] = {
      {"beyond 2^53", "9007199254740993", "9007199254740993"},
      {"beyond 2^64", "123456789012345678901234567890", "123456789012345678901234567890"},
      {"a fraction kept", "1.50", "1.50"},
      {"an exponent kept", "1E3", "1E3"},
      {"negative zero", "-0", "-0"},
      {"beyond the float range, but with its text", "1e999", "1e999"},
      {"a string, HTML-safe", R"("<a>")", R"("\u003ca\u003e")"},
      {"a lone surrogate escape", R"("\ud800x")", "\"\xef\xbf\xbdx\""},
      {"an object, sorted", R"({"b":1.0,"a":2})", R"({"a":2,"b":1})"},
      {"null", "null", nullptr},
  };
  for (const Row& row : rows) {
    std::string reply = replyTo(std::string(R"({"id":)") + row.sent + R"(,"method":"ping"})");
    std::string expected = row.echoed ? std::string(R"({"jsonrpc":"2.0","id":)") + row.echoed + R"(,"result":{}})"
                                      : std::string(R"({"jsonrpc":"2.0","result":{}})");
    EXPECT_EQ(reply, expected) << row.name;
  }
}

TEST(RPC, ARepeatedIdKeepsOnlyTheLastValuesText) {
  // The last id wins and keys match in any case: in the second line "ID":2.50 replaces "id":"s"
  // and keeps its text.
  EXPECT_EQ(replyTo(R"({"id":1.0,"id":"s","method":"ping"})"), R"({"jsonrpc":"2.0","id":"s","result":{}})");
  EXPECT_EQ(replyTo(R"({"id":"s","ID":2.50})"), R"({"jsonrpc":"2.0","id":2.50,"result":{}})");
}

TEST(RPC, AResponseHasAnIdAResultOrErrorAndNoMethod) {
  struct Row {
    const char* text;
    bool response;
  };
  // A null id and a null result still count, since isResponse only asks for their presence. A
  // missing id, a method, or neither result nor error makes it a request.
  const Row rows[] = {
      {R"({"jsonrpc":"2.0","id":1,"result":{}})", true},
      {R"({"jsonrpc":"2.0","id":"x","error":{"code":-1,"message":"no"}})", true},
      {R"({"jsonrpc":"2.0","id":null,"error":{"code":-32700,"message":"parse error"}})", true},
      {R"({"jsonrpc":"2.0","id":1,"result":null})", true},
      {R"({"jsonrpc":"2.0","result":{}})", false},
      {R"({"jsonrpc":"2.0","id":1,"method":"ping","result":{}})", false},
      {R"({"jsonrpc":"2.0","id":1})", false},
  };
  for (const Row& row : rows) EXPECT_EQ(isResponse(decoded(row.text)), row.response) << row.text;
}
