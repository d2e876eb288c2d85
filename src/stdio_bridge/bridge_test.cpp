#include "stdio_bridge/bridge.h"

#include <gtest/gtest.h>

#include <boost/json.hpp>

#include "platform/fake_http_client.h"
#include "stdio_bridge/bridge_config.h"

namespace {

const BridgeConfig kConfig{"http://127.0.0.1:3100/mcp", "k3y"};

boost::json::object parsedReply(const Forwarded& f) {
  EXPECT_TRUE(f.reply.has_value());
  return boost::json::parse(f.reply.value_or("{}")).as_object();
}

TEST(ForwardMessage, PostsTheLineWithTheKeyAndWritesTheReplyOnOneLine) {
  FakeHttpClient client;
  client.answer(kConfig.url, {200, "{\"jsonrpc\":\"2.0\",\n \"id\":1,\"result\":{}}\n", {}, ""});
  Forwarded f = forwardMessage(client, kConfig, R"({"jsonrpc":"2.0","id":1,"method":"ping"})");
  EXPECT_EQ(f.reply, std::optional<std::string>(R"({"jsonrpc":"2.0",  "id":1,"result":{}})"));
  EXPECT_EQ(f.failure, "");
  ASSERT_EQ(client.sent().size(), 1u);
  const HttpRequest& sent = client.sent()[0];
  EXPECT_EQ(sent.method, "POST");
  EXPECT_EQ(sent.body, R"({"jsonrpc":"2.0","id":1,"method":"ping"})");
  std::vector<std::string> headers;
  for (const HttpHeader& h : sent.headers) headers.push_back(h.name + ": " + h.value);
  EXPECT_EQ(headers, (std::vector<std::string>{"Content-Type: application/json",
                                               "Accept: application/json, text/event-stream",
                                               "Authorization: Bearer k3y"}));
}

TEST(ForwardMessage, WithoutAKeySendsNoAuthorization) {
  FakeHttpClient client;
  client.answer(kConfig.url, {200, "{}", {}, ""});
  (void)forwardMessage(client, {kConfig.url, ""}, R"({"id":1})");
  ASSERT_EQ(client.sent().size(), 1u);
  for (const HttpHeader& h : client.sent()[0].headers) EXPECT_NE(h.name, "Authorization");
}

TEST(ForwardMessage, AcknowledgedNotificationsAndBlankLinesWriteNothing) {
  FakeHttpClient client;
  client.answer(kConfig.url, {202, "", {}, ""});
  Forwarded ack = forwardMessage(client, kConfig, R"({"jsonrpc":"2.0","method":"notifications/initialized"})");
  EXPECT_FALSE(ack.reply.has_value());
  EXPECT_EQ(ack.failure, "");
  EXPECT_FALSE(forwardMessage(client, kConfig, " \t\r").reply.has_value());
  EXPECT_EQ(client.sent().size(), 1u) << "a blank line is not sent";
}

TEST(ForwardMessage, AnHTTPRefusalBecomesAnErrorReplyWithTheSameId) {
  FakeHttpClient client;
  client.answer(kConfig.url, {401, "{\"error\":\"unauthorized\"}\n", {}, ""});
  for (const char* id : {"7", "\"abc\"", "{\"n\":1}"}) {
    std::string line = std::string(R"({"jsonrpc":"2.0","method":"tools/list","id":)") + id + "}";
    Forwarded f = forwardMessage(client, kConfig, line);
    boost::json::object reply = parsedReply(f);
    EXPECT_EQ(reply["jsonrpc"], "2.0");
    EXPECT_EQ(boost::json::serialize(reply["id"]), id);
    EXPECT_EQ(reply["error"].at("code"), kBridgeErrorCode);
    std::string message(reply["error"].at("message").as_string());
    EXPECT_EQ(message, "POST http://127.0.0.1:3100/mcp: HTTP 401 Unauthorized (the key in MCP_API_KEY is "
                       "missing or wrong): {\"error\":\"unauthorized\"}");
    EXPECT_EQ(f.failure, message);
  }
}

TEST(ForwardMessage, AFailureOfAMessageWithoutIdWritesNothingButIsReported) {
  FakeHttpClient client;
  client.fail(kConfig.url, "Couldn't connect to server");
  for (const char* line : {R"({"jsonrpc":"2.0","method":"notifications/cancelled"})",
                           R"({"jsonrpc":"2.0","method":"ping","id":null})", "not json"}) {
    Forwarded f = forwardMessage(client, kConfig, line);
    EXPECT_FALSE(f.reply.has_value()) << line;
    EXPECT_EQ(f.failure, "POST http://127.0.0.1:3100/mcp: Couldn't connect to server") << line;
  }
}

TEST(ForwardMessage, ATransportFailureBecomesAnErrorReply) {
  FakeHttpClient client;
  client.fail(kConfig.url, "Couldn't connect to server");
  boost::json::object reply = parsedReply(forwardMessage(client, kConfig, R"({"id":3,"method":"ping"})"));
  EXPECT_EQ(reply["id"], 3);
  EXPECT_EQ(reply["error"].at("message"), "POST http://127.0.0.1:3100/mcp: Couldn't connect to server");
}

TEST(ForwardMessage, ASuccessThatIsNotJSONBecomesAnErrorReply) {
  FakeHttpClient client;
  client.answer(kConfig.url, {200, "<html>hello</html>", {}, ""});
  boost::json::object reply = parsedReply(forwardMessage(client, kConfig, R"({"id":4,"method":"ping"})"));
  EXPECT_EQ(reply["error"].at("message"), "POST http://127.0.0.1:3100/mcp: the reply is not JSON: <html>hello</html>");
}

TEST(ForwardMessage, AReplyBeyondTheLimitIsRefused) {
  FakeHttpClient client;
  client.answer(kConfig.url, {200, "\"" + std::string(kMaxReplyBytes, 'x') + "\"", {}, ""});
  boost::json::object reply = parsedReply(forwardMessage(client, kConfig, R"({"id":5,"method":"ping"})"));
  EXPECT_EQ(reply["error"].at("message"), "POST http://127.0.0.1:3100/mcp: reply larger than 16 MiB");
}

TEST(BridgeConfig, DefaultsAndOverrides) {
  auto none = [](const char*) -> std::optional<std::string> { return std::nullopt; };
  BridgeConfig defaults = readBridgeConfig(none);
  EXPECT_EQ(defaults.url, "http://127.0.0.1:3100/mcp");
  EXPECT_EQ(defaults.apiKey, "");
  auto set = [](const char* name) -> std::optional<std::string> {
    if (std::string(name) == "QUILLMERE_MCP_URL") return std::string("http://127.0.0.1:9/mcp");
    if (std::string(name) == "MCP_API_KEY") return std::string("s3cret");
    return std::nullopt;
  };
  BridgeConfig given = readBridgeConfig(set);
  EXPECT_EQ(given.url, "http://127.0.0.1:9/mcp");
  EXPECT_EQ(given.apiKey, "s3cret");
  auto empty = [](const char*) -> std::optional<std::string> { return std::string(); };
  EXPECT_EQ(readBridgeConfig(empty).url, "http://127.0.0.1:3100/mcp") << "empty counts as unset";
}

TEST(BridgeConfig, LoopbackURLs) {
  struct Row {
    const char* url;
    bool loopback;
  };
  for (Row row : {Row{"http://127.0.0.1:3100/mcp", true}, Row{"http://localhost/mcp", true},
                  Row{"http://[::1]:3100/mcp", true}, Row{"https://127.0.0.1/mcp", true},
                  Row{"http://example.com/mcp", false}, Row{"http://127.0.0.2/mcp", false},
                  Row{"ftp://127.0.0.1/mcp", false}, Row{"not a url", false}}) {
    EXPECT_EQ(isLoopbackURL(row.url), row.loopback) << row.url;
  }
}

}  // namespace
