#include "stdio_bridge/bridge.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>

#include "platform/json_parse.h"
#include "stdio_bridge/bridge_config.h"
#include "stdio_bridge/line_reader.h"
#include "stdio_bridge/output.h"
#include "testing/fake_http_client.h"

namespace {

using Kind = HostMessage::Kind;

BridgeConfig configWith(const char* url, const char* key) {
  auto lookup = [&](const char* name) -> std::optional<std::string> {
    if (std::string(name) == "QUILLMERE_MCP_URL") return std::string(url);
    if (std::string(name) == "MCP_API_KEY") return std::string(key);
    return std::nullopt;
  };
  return readBridgeConfig(lookup);
}

const BridgeConfig kConfig = configWith("http://127.0.0.1:3100/mcp", "k3y");
const HostMessage kPing{Kind::kRequest, "7", std::nullopt, {}};
const HostMessage kNotification{Kind::kNotification, "null", std::nullopt, {}};

Forwarded forward(FakeHttpClient& client, const HostMessage& message = kPing) {
  return forwardMessage(client, kConfig, Context::background(), R"({"id":7,"method":"ping"})", message);
}

TEST(HostMessage, KindIdAndCancellation) {
  struct Row {
    const char* name;
    std::string line;
    Kind kind;
    const char* id;
    std::optional<std::string> cancels;
  };
  const Row rows[] = {
      {"number id as written", R"({"jsonrpc":"2.0","id":9007199254740993,"method":"ping"})", Kind::kRequest,
       "9007199254740993", std::nullopt},
      {"string id", R"({"id":"a\u00e9","method":"ping"})", Kind::kRequest, "\"a\xc3\xa9\"", std::nullopt},
      {"key in another case", R"({"ID":1.50,"method":"ping"})", Kind::kRequest, "1.50", std::nullopt},
      {"null id", R"({"id":null,"method":"ping"})", Kind::kRequest, "null", std::nullopt},
      {"lone surrogate", R"({"id":"\ud800","method":"ping"})", Kind::kRequest, "\"\xef\xbf\xbd\"", std::nullopt},
      {"deep params", R"({"id":3,"params":)" + std::string(40, '[') + std::string(40, ']') + "}", Kind::kRequest,
       "3", std::nullopt},
      {"invalid UTF-8", "{\"id\":4,\"method\":\"p\xff\"}", Kind::kRequest, "4", std::nullopt},
      {"not JSON", "{not json", Kind::kRequest, "null", std::nullopt},
      {"a batch", R"([{"id":1,"method":"ping"}])", Kind::kRequest, "null", std::nullopt},
      {"a number", "42", Kind::kRequest, "null", std::nullopt},
      {"notification", R"({"method":"notifications/initialized"})", Kind::kNotification, "null", std::nullopt},
      {"response", R"({"id":5,"result":{}})", Kind::kResponse, "null", std::nullopt},
      {"error response", R"({"id":5,"error":{"code":1}})", Kind::kResponse, "null", std::nullopt},
      {"cancellation", R"({"method":"notifications/cancelled","params":{"requestId":12345678901234567890}})",
       Kind::kNotification, "null", "12345678901234567890"},
      {"cancellation of a string id", R"({"method":"notifications/cancelled","params":{"requestId":"r"}})",
       Kind::kNotification, "null", "\"r\""},
      {"cancellation without an id", R"({"method":"notifications/cancelled","params":{}})", Kind::kNotification,
       "null", std::nullopt},
  };
  for (const Row& row : rows) {
    HostMessage message = readHostMessage(row.line);
    EXPECT_EQ(message.kind, row.kind) << row.name;
    EXPECT_EQ(message.idJson, row.id) << row.name;
    EXPECT_EQ(message.cancels, row.cancels) << row.name;
  }
}

TEST(ForwardMessage, PostsTheLineWithTheKeyAndWritesTheReplyOnOneLine) {
  FakeHttpClient client;
  client.answer(kConfig.url, {200, "{\"jsonrpc\":\"2.0\",\n \"id\":7,\"result\":{}}\n", {}, ""});
  Forwarded f = forward(client);
  EXPECT_EQ(f.reply, std::optional<std::string>(R"({"jsonrpc":"2.0",  "id":7,"result":{}})"));
  EXPECT_EQ(f.failure, "");
  ASSERT_EQ(client.sent().size(), 1u);
  const HttpRequest& sent = client.sent()[0];
  EXPECT_EQ(sent.method, "POST");
  EXPECT_EQ(sent.body, R"({"id":7,"method":"ping"})");
  std::vector<std::string> headers;
  for (const HttpHeader& h : sent.headers) headers.push_back(h.name + ": " + h.value);
  EXPECT_EQ(headers, (std::vector<std::string>{"Content-Type: application/json",
                                               "Accept: application/json, text/event-stream",
                                               "Authorization: Bearer k3y"}));
}

// A message of the stateless revision carries headers that repeat its body; others carry none.
TEST(HostMessage, StatelessRevisionHeaders) {
  using Headers = std::vector<std::pair<std::string, std::string>>;
  struct Row {
    const char* name;
    std::string line;
    Headers headers;
  };
  const std::string meta = R"("_meta":{"io.modelcontextprotocol/protocolVersion":"2026-07-28"})";
  const Row rows[] = {
      {"legacy", R"({"id":1,"method":"tools/list"})", {}},
      {"legacy with a progress token", R"({"id":1,"method":"tools/list","params":{"_meta":{"progressToken":1}}})", {}},
      {"discover", R"({"id":1,"method":"server/discover","params":{)" + meta + "}}",
       {{"MCP-Protocol-Version", "2026-07-28"}, {"Mcp-Method", "server/discover"}}},
      {"tool call", R"({"id":1,"method":"tools/call","params":{"name":"basecamp_list_projects",)" + meta + "}}",
       {{"MCP-Protocol-Version", "2026-07-28"}, {"Mcp-Method", "tools/call"}, {"Mcp-Name", "basecamp_list_projects"}}},
      {"a name that is not plain ASCII", R"({"id":1,"method":"tools/call","params":{"name":"caf\u00e9",)" + meta + "}}",
       {{"MCP-Protocol-Version", "2026-07-28"}, {"Mcp-Method", "tools/call"}, {"Mcp-Name", "=?base64?Y2Fmw6k=?="}}},
      {"a method with a line break is left out", R"({"id":1,"method":"a\nb","params":{)" + meta + "}}",
       {{"MCP-Protocol-Version", "2026-07-28"}}},
      {"a notification needs none", R"({"method":"notifications/cancelled","params":{)" + meta + "}}", {}},
  };
  for (const Row& row : rows) EXPECT_EQ(readHostMessage(row.line).revisionHeaders, row.headers) << row.name;
}

TEST(ForwardMessage, AStatelessRevisionErrorReplyPassesThrough) {
  FakeHttpClient client;
  const char* body = R"({"jsonrpc":"2.0","id":7,"error":{"code":-32601,"message":"method not found","data":"ping"}})";
  client.answer(kConfig.url, {404, std::string(body) + "\n", {}, ""});
  Forwarded f = forward(client);
  EXPECT_EQ(f.reply, std::optional<std::string>(body));
  EXPECT_EQ(f.failure, "");
}

// Whatever goes wrong, a request gets one error reply with its id and a notification none.
TEST(ForwardMessage, ARequestWithoutAUsableAnswerGetsAnErrorReplyWithItsId) {
  struct Row {
    const char* name;
    FakeHttpClient::Answer answer;
    const char* failure;
  };
  const std::string big(kMaxReplyBytes + 1, 'x');
  const Row rows[] = {
      {"refused", {401, "{\"error\":\"unauthorized\"}\n", {}, ""},
       "HTTP 401 Unauthorized (the key in MCP_API_KEY is missing or wrong): {\"error\":\"unauthorized\"}"},
      {"empty 200", {200, "", {}, ""}, "the server answered the request with an empty body (HTTP 200 OK)"},
      {"blank 200", {200, " \r\n", {}, ""}, "the server answered the request with an empty body (HTTP 200 OK)"},
      {"202 for a request", {202, "", {}, ""}, "the server took the request without answering it (HTTP 202)"},
      {"not JSON", {200, "<html>hello</html>", {}, ""}, "the reply is not JSON: <html>hello</html>"},
      {"too large", {200, big, {}, ""}, "reply larger than 16 MiB"},
  };
  for (const Row& row : rows) {
    FakeHttpClient client;
    client.answer(kConfig.url, row.answer);
    std::string failure = std::string("POST http://127.0.0.1:3100/mcp: ") + row.failure;
    Forwarded f = forward(client);
    EXPECT_EQ(f.failure, failure) << row.name;
    EXPECT_EQ(f.reply, errorReply("7", failure)) << row.name;
    Forwarded quiet = forward(client, kNotification);
    EXPECT_FALSE(quiet.reply.has_value()) << row.name;
  }
}

TEST(ForwardMessage, AnAcknowledgedNotificationWritesNothing) {
  FakeHttpClient client;
  client.answer(kConfig.url, {202, "", {}, ""});
  Forwarded f = forward(client, kNotification);
  EXPECT_EQ(f.reply, std::nullopt);
  EXPECT_EQ(f.failure, "");
}

TEST(ForwardMessage, ACancelledForwardSendsNothing) {
  FakeHttpClient client;
  ManualContext cancelled;
  cancelled.cancel();
  Forwarded f = forwardMessage(client, kConfig, cancelled, "{}", kPing);
  EXPECT_TRUE(client.sent().empty());
  EXPECT_EQ(f.failure, "POST http://127.0.0.1:3100/mcp: request cancelled");
}

TEST(ErrorReply, IsJSONRPCWithTheIdAsGiven) {
  std::string reply = errorReply("9007199254740993", "a \"quoted\" <text>");
  EXPECT_EQ(reply, R"({"jsonrpc":"2.0","id":9007199254740993,"error":{"code":-32000,)"
                   R"("message":"a \"quoted\" \u003ctext\u003e"}})");
  EXPECT_TRUE(parseJson(reply).ok());
}

TEST(BridgeConfig, DefaultsAndOverrides) {
  auto none = [](const char*) -> std::optional<std::string> { return std::nullopt; };
  BridgeConfig defaults = readBridgeConfig(none);
  EXPECT_EQ(defaults.url, "http://127.0.0.1:3100/mcp");
  EXPECT_EQ(defaults.apiKey, "");
  EXPECT_EQ(defaults.shownURL, defaults.url);
  BridgeConfig given = configWith("http://127.0.0.1:9/mcp", "s3cret");
  EXPECT_EQ(given.url, "http://127.0.0.1:9/mcp");
  EXPECT_EQ(given.apiKey, "s3cret");
  auto empty = [](const char*) -> std::optional<std::string> { return std::string(); };
  EXPECT_EQ(readBridgeConfig(empty).url, "http://127.0.0.1:3100/mcp") << "empty counts as unset";
}

TEST(BridgeConfig, SecretsAreHiddenInEveryForm) {
  BridgeConfig config = configWith("http://u:pa%20ss@127.0.0.1:9/mcp?x=1&key=a%2Bb+c&KEY=z9", "env-key");
  EXPECT_EQ(config.shownURL, "http://u:***@127.0.0.1:9/mcp?x=1&key=***&KEY=***");
  std::string text = hideSecrets(config, "a%2Bb+c a+b+c a+b c pa ss pa%20ss z9 env-key, env-keyenv-key");
  EXPECT_EQ(text, "*** *** *** *** *** *** ***, ******");
}

TEST(BridgeConfig, LoopbackURLs) {
  struct Row {
    const char* url;
    bool loopback;
  };
  for (Row row : {Row{"http://127.0.0.1:3100/mcp", true}, Row{"http://localhost/mcp", true},
                  Row{"http://[::1]:3100/mcp", true}, Row{"https://127.0.0.1/mcp", true},
                  Row{"http://example.com/mcp", false}, Row{"http://127.0.0.2/mcp", false},
                  Row{"ftp://127.0.0.1/mcp", false}, Row{"not a url", false},
                  Row{"http://127.0.0.1.evil.test/mcp", false}}) {
    EXPECT_EQ(isLoopbackURL(row.url), row.loopback) << row.url;
  }
}

TEST(LineReader, SplitsLinesAnywhereAndReadsALongLineWithoutKeepingIt) {
  std::vector<HostLine> lines;
  LineReader reader(32);
  auto take = [&](HostLine line) { lines.push_back(std::move(line)); };
  std::string longLine = R"({"id":"long","method":"ping","params":{"pad":")" + std::string(100, 'x') + "\"}}";
  std::string input = "{\"id\":1}\n\n \r\n" + longLine + "\n{\"id\":2}";
  for (char c : input) reader.feed(std::string_view(&c, 1), take);
  reader.finish(take);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0].text, "{\"id\":1}");
  EXPECT_FALSE(lines[0].tooLong);
  EXPECT_TRUE(lines[1].tooLong);
  EXPECT_EQ(lines[1].text, "");
  EXPECT_EQ(lines[1].size, longLine.size());
  EXPECT_EQ(lines[1].message.idJson, "\"long\"");
  EXPECT_EQ(lines[2].message.idJson, "2");
}

std::string readAll(int fd) {
  std::string text;
  char buffer[256];
  for (ssize_t got; (got = ::read(fd, buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<std::size_t>(got));
  return text;
}

TEST(Output, NotesAreOneEscapedLineAndRepliesWholeLines) {
  int replies[2], notes[2];
  ASSERT_EQ(::pipe(replies), 0);
  ASSERT_EQ(::pipe(notes), 0);
  {
    Output output(replies[1], notes[1]);
    EXPECT_TRUE(output.reply(R"({"id":1})"));
    output.note("bad \x1b[31mred\x1b[0m\nnext line \xff \xe2\x80\xae \"q\" caf\xc3\xa9");
  }
  ::close(replies[1]);
  ::close(notes[1]);
  EXPECT_EQ(readAll(replies[0]), "{\"id\":1}\n");
  EXPECT_EQ(readAll(notes[0]),
            "quillmere-mcp-stdio: bad \\x1b[31mred\\x1b[0m\\nnext line \\xff \\u202e \"q\" caf\xc3\xa9\n");
  ::close(replies[0]);
  ::close(notes[0]);
}

TEST(Output, AReaderThatLeftBreaksTheOutput) {
  int replies[2];
  ASSERT_EQ(::pipe(replies), 0);
  ::close(replies[0]);
  Output output(replies[1], replies[1]);
  std::signal(SIGPIPE, SIG_IGN);
  EXPECT_FALSE(output.reply("{}"));
  EXPECT_TRUE(output.broken());
  ::close(replies[1]);
}

}  // namespace
