/*
 * Checks that the one-pass decoding gives the same outcome as decoding the envelope and the
 * tool-call parameters separately, over a table of tricky texts. It also checks that params of
 * methods other than tools/call never fail the message.
 */
#include "mcp/message.h"

#include <gtest/gtest.h>

#include "platform/json_decode.h"

namespace {

// What the message gives, decoded in one pass, against the envelope and the tool call's
// parameters decoded each on its own from the text.
void expectSameAsTwoPasses(const std::string& text, bool onePass) {
  // The reference path: an RPCRequest decoded on its own from the same text.
  Result<DecodedMessage> message = decodeMessage(text);
  RPCRequest envelope;
  Status decoded = decodeJsonText(text, envelope);
  ASSERT_EQ(message.ok(), decoded.ok()) << text;
  if (!decoded.ok()) {
    // When the envelope fails, both paths must fail with the same error text, and onePass is not
    // checked.
    EXPECT_EQ(message.error().text, decoded.error().text) << text;
    return;
  }
  // onePass is compared with the row, so each row records whether its text takes the fallback.
  EXPECT_EQ(message.value().onePass, onePass) << text;
  EXPECT_EQ(message.value().envelope.Method, envelope.Method) << text;
  // toolCallParams runs whatever the method, so every row also tests the tool-call rules against
  // decodeToolCallParams.
  Result<ToolCallParams> call = toolCallParams(message.value(), text);
  Result<ToolCallParams> expected = decodeToolCallParams(envelope, text);
  ASSERT_EQ(call.ok(), expected.ok()) << text;
  if (!expected.ok()) {
    EXPECT_EQ(call.error().text, expected.error().text) << text;
    return;
  }
  EXPECT_EQ(call.value().Name, expected.value().Name) << text;
  EXPECT_EQ(call.value().Arguments, expected.value().Arguments) << text;
}

}  // namespace

TEST(Message, OnePassKeepsTheRulesOfTwo) {
  struct Row {
    const char* name;
    const char* text;
    bool onePass;
  };
  // Rows marked false hold a wrong type somewhere, even in a member only some method reads, such
  // as _meta. No params, null params and empty params all pass in one pass, which is why
  // toolCallParams decodes again when the name is empty. For "not JSON" and "an array" the
  // envelope fails, so their onePass value is never compared.
  const Row rows[] = {
      {"a call", R"({"id":1,"method":"tools/call","params":{"name":"t","arguments":{"a":[1,2.5]}}})", true},
      {"params before the method", R"({"params":{"arguments":{"a":1},"name":"t"},"method":"tools/call"})", true},
      {"keys in another case", R"({"METHOD":"tools/call","Params":{"NAME":"t","Arguments":{"a":1}}})", true},
      {"an exact key wins", R"({"method":"tools/call","params":{"NAME":"a","name":"b"}})", true},
      {"the last of repeated keys", R"({"method":"tools/call","params":{"name":"a","name":"b"}})", true},
      {"repeated params fill one record", R"({"method":"tools/call","params":{"name":"a"},"params":{"arguments":{"x":1}}})",
       true},
      {"a wrong type in any repeated key", R"({"method":"tools/call","params":{"name":5,"name":"b"}})", false},
      {"a wrong type in repeated params", R"({"method":"tools/call","params":5,"params":{"name":"b"}})", false},
      {"null arguments", R"({"method":"tools/call","params":{"name":"t","arguments":null}})", true},
      {"arguments of the wrong type", R"({"method":"tools/call","params":{"name":"t","arguments":[]}})", false},
      {"a number beyond range", R"({"method":"tools/call","params":{"name":"t","arguments":{"n":1e999}}})", false},
      {"a lone surrogate", R"({"method":"tools/call","params":{"name":"\ud800x"}})", true},
      {"unknown keys", R"({"method":"tools/call","x":[{}],"params":{"name":"t","y":{"z":1}}})", true},
      {"_meta of the wrong type", R"({"method":"tools/call","params":{"name":"t","_meta":5}})", false},
      {"no params", R"({"id":1,"method":"tools/call"})", true},
      {"null params", R"({"id":1,"method":"tools/call","params":null})", true},
      {"empty params", R"({"id":1,"method":"tools/call","params":{}})", true},
      {"params not an object", R"({"id":1,"method":"tools/call","params":"x"})", false},
      {"a method of the wrong type", R"({"id":1,"method":5,"params":{"name":"t"}})", false},
      {"jsonrpc of the wrong type", R"({"jsonrpc":{},"method":"tools/call","params":{"name":"t"}})", false},
      {"not JSON", R"({"method":"tools/call",)", false},
      {"an array", R"([{"method":"tools/call"}])", false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    expectSameAsTwoPasses(row.text, row.onePass);
  }
}

// Other methods ignore params of any shape, and read their own members of them.
TEST(Message, ParamsOfOtherMethodsNeverFailTheMessage) {
  // name 5 is a wrong type, so onePass is false; the message still decodes, and protocolVersion is
  // read from the envelope's params tree.
  auto message = decodeMessage(R"({"id":1,"method":"initialize","params":{"name":5,"protocolVersion":"2025-03-26"}})");
  ASSERT_TRUE(message.ok());
  EXPECT_FALSE(message.value().onePass);
  EXPECT_EQ(message.value().params.ProtocolVersion, boost::json::value("2025-03-26"));
  // A _meta holding only the protocol version passes in one pass, and the absent
  // clientCapabilities stays unset.
  message = decodeMessage(
      R"({"method":"tools/list","params":{"_meta":{"io.modelcontextprotocol/protocolVersion":"2026-07-28"}}})");
  ASSERT_TRUE(message.ok());
  EXPECT_TRUE(message.value().onePass);
  EXPECT_EQ(message.value().params.Meta.ProtocolVersion, boost::json::value("2026-07-28"));
  EXPECT_FALSE(message.value().params.Meta.ClientCapabilities.has_value());
}
