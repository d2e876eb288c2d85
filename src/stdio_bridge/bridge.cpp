/*
 * Turns one host message into an HTTP POST, collects the reply body under a size cap, and decides
 * which single line, if any, goes back to the host. forwardMessage builds the request with
 * requestFor, streams the body through a sink that stops at kMaxReplyBytes, and hands the result
 * to outcomeOf. Any failure text then goes through refuseMessage, which hides secrets and, for a
 * request only, wraps the text in an errorReply carrying the request's id. A JSON-RPC error sent
 * with a 4xx status is passed through to the host rather than replaced by one the bridge makes up.
 */
#include "stdio_bridge/bridge.h"

#include "platform/json_parse.h"
#include "platform/json_write.h"
#include "platform/unicode.h"

namespace {

// How much of an answer that is not a usable reply is shown, cut at a character boundary.
constexpr std::size_t kExcerptBytes = 512;

// JSON's white-space characters, trimmed from the end of a reply.
bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// What to tell the person reading the host's log, beside the status, for refusals with a
// well-known cause.
std::string hintFor(int status) {
  switch (status) {
    case 401: return " (the key in MCP_API_KEY is missing or wrong)";
    case 403: return " (the request's Origin is not allowed)";
    case 404: return " (is QUILLMERE_MCP_URL the server's /mcp address?)";
    default: return "";
  }
}

// The host's line is sent unchanged as the body, and the message's revision headers follow the
// fixed ones.
HttpRequest requestFor(const BridgeConfig& config, std::string_view line, const HostMessage& message) {
  HttpRequest request{"POST", config.url, {}, std::string(line)};
  request.headers.push_back({"Content-Type", "application/json"});
  request.headers.push_back({"Accept", "application/json, text/event-stream"});
  if (!config.apiKey.empty()) request.headers.push_back({"Authorization", "Bearer " + config.apiKey});
  for (const auto& [name, value] : message.revisionHeaders) request.headers.push_back({name, value});
  return request;
}

// A JSON-RPC error reply, which the stateless revision sends with a status of 400 or 404: the
// host is owed that reply, not one the bridge makes up.
bool isErrorReply(std::string_view body) {
  // Anything other than a JSON object with a string jsonrpc of "2.0" and an object-valued error is
  // not an error reply, and the HTTP status is reported instead.
  Result<boost::json::value> parsed = parseJson(body);
  if (!parsed || !parsed.value().is_object()) return false;
  const boost::json::object& reply = parsed.value().get_object();
  const boost::json::value* version = reply.if_contains("jsonrpc");
  const boost::json::value* error = reply.if_contains("error");
  return version != nullptr && version->is_string() && version->get_string() == "2.0" && error != nullptr &&
         error->is_object();
}

// The reply to write, or why there is none.
struct Outcome {
  std::optional<std::string> reply;
  std::string failure;
};

// The checks run in order: 202, a passed-through 4xx error reply, other HTTP errors, an oversized
// body, a body error, an empty body, and text that is not JSON. An Outcome with neither a reply
// nor a failure means nothing is written. For example, a notification answered 202 yields {},
// while a request answered 202 yields a failure.
Outcome outcomeOf(const BridgeConfig& config, const HostMessage& message, const HttpResponse& response,
                  const std::string& body, bool tooLarge) {
  const HttpResponseHead& head = response.head;
  const std::string post = "POST " + config.url + ": ";
  bool request = message.kind == HostMessage::Kind::kRequest;
  if (head.status == 202) {
    if (!request) return {};
    return {std::nullopt, post + "the server took the request without answering it (HTTP 202)"};
  }
  // Only a request with a complete body and a 4xx status has its error reply passed through; a 5xx
  // or a truncated body is reported as a failure.
  if (!isSuccess(head) && request && !tooLarge && head.status >= 400 && head.status < 500 && isErrorReply(body)) {
    return {oneLine(body), ""};
  }
  if (!isSuccess(head)) {
    // The body is cut at a character boundary before it is flattened, and ": " is prefixed only
    // when there is something to show.
    std::string excerpt = oneLine(utf8Prefix(body, kExcerptBytes));
    if (!excerpt.empty()) excerpt.insert(0, ": ");
    return {std::nullopt, post + "HTTP " + head.statusText() + hintFor(head.status) + excerpt};
  }
  // The status is checked before tooLarge, so an oversized error page still reports its HTTP
  // status.
  if (tooLarge) return {std::nullopt, post + "reply larger than 16 MiB"};
  if (response.bodyError) return {std::nullopt, response.bodyError->text};
  std::string reply = oneLine(body);
  if (reply.empty()) {
    // A notification or response that got an empty success body needs no reply; a request does.
    if (!request) return {};
    return {std::nullopt, post + "the server answered the request with an empty body (HTTP " + head.statusText() + ")"};
  }
  // The reply has already been flattened, so the excerpt shown is its one-line form.
  if (!parseJson(reply).ok()) {
    return {std::nullopt, post + "the reply is not JSON: " + std::string(utf8Prefix(reply, kExcerptBytes))};
  }
  return {std::move(reply), ""};
}

}  // namespace

// Each CR and LF becomes a blank rather than being removed, so tokens split across lines stay
// apart. For example, "{\n\"a\":1\n}\n" becomes "{ \"a\":1 }".
std::string oneLine(std::string_view json) {
  std::string out(json);
  for (char& c : out) {
    if (c == '\n' || c == '\r') c = ' ';
  }
  while (!out.empty() && isBlank(out.back())) out.pop_back();
  return out;
}

// idJson is inserted as raw JSON text, unquoted, so it must already be valid JSON; only the
// message is escaped.
std::string errorReply(std::string_view idJson, std::string_view message) {
  std::string reply = R"({"jsonrpc":"2.0","id":)";
  reply += idJson;
  reply += R"(,"error":{"code":)" + std::to_string(kBridgeErrorCode) + R"(,"message":)";
  appendJsonString(reply, message);
  reply += "}}";
  return reply;
}

Forwarded refuseMessage(const BridgeConfig& config, const HostMessage& message, std::string_view failure) {
  // Secrets are hidden before the failure goes into the reply, so neither the reported failure nor
  // the host's reply shows them.
  Forwarded refused{std::nullopt, hideSecrets(config, failure)};
  if (message.kind == HostMessage::Kind::kRequest) refused.reply = errorReply(message.idJson, refused.failure);
  return refused;
}

Forwarded forwardMessage(HttpClient& client, const BridgeConfig& config, const Context& context,
                         std::string_view line, const HostMessage& message) {
  std::string body;
  bool tooLarge = false;
  // Returning false stops the download. A chunk that would cross the cap is dropped whole, so body
  // never exceeds kMaxReplyBytes.
  auto sink = [&](const HttpResponseHead&, std::string_view chunk) {
    tooLarge = body.size() + chunk.size() > kMaxReplyBytes;
    if (!tooLarge) body.append(chunk);
    return !tooLarge;
  };
  Result<HttpResponse> sent = client.send(context, requestFor(config, line, message), sink);
  // A send that produced no response at all becomes a failure carrying the client's error text.
  Outcome outcome = sent ? outcomeOf(config, message, sent.value(), body, tooLarge)
                         : Outcome{std::nullopt, sent.error().text};
  if (outcome.failure.empty()) return {std::move(outcome.reply), ""};
  return refuseMessage(config, message, outcome.failure);
}
