#include "stdio_bridge/bridge.h"

#include <boost/json.hpp>

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

bool isBlankLine(std::string_view line) {
  for (char c : line) {
    if (!isBlank(c)) return false;
  }
  return true;
}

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

std::string httpFailure(const BridgeConfig& config, const HttpResponseHead& head, std::string_view body) {
  std::string text = "POST " + config.url + ": HTTP " + head.statusText() + hintFor(head.status);
  std::string excerpt = oneLine(body.substr(0, 512));
  if (!excerpt.empty()) text += ": " + excerpt;
  return text;
}

HttpRequest requestFor(const BridgeConfig& config, std::string_view line) {
  HttpRequest request{"POST", config.url, {}, std::string(line)};
  request.headers.push_back({"Content-Type", "application/json"});
  request.headers.push_back({"Accept", "application/json, text/event-stream"});
  if (!config.apiKey.empty()) request.headers.push_back({"Authorization", "Bearer " + config.apiKey});
  return request;
}

bool isJSON(std::string_view text) {
  boost::system::error_code ec;
  (void)boost::json::parse(text, ec);
  return !ec;
}

}  // namespace

std::string oneLine(std::string_view json) {
  std::string out(json);
  for (char& c : out) {
    if (c == '\n' || c == '\r') c = ' ';
  }
  while (!out.empty() && isBlank(out.back())) out.pop_back();
  return out;
}

std::optional<std::string> errorReplyFor(std::string_view line, const std::string& message) {
  boost::system::error_code ec;
  boost::json::value parsed = boost::json::parse(line, ec);
  if (ec || !parsed.is_object()) return std::nullopt;
  const boost::json::value* id = parsed.as_object().if_contains("id");
  if (id == nullptr || id->is_null()) return std::nullopt;
  boost::json::object error{{"code", kBridgeErrorCode}, {"message", message}};
  boost::json::object reply{{"jsonrpc", "2.0"}, {"id", *id}, {"error", std::move(error)}};
  return boost::json::serialize(reply);
}

Forwarded forwardMessage(HttpClient& client, const BridgeConfig& config, std::string_view line) {
  if (isBlankLine(line)) return {};
  std::string body;
  bool tooLarge = false;
  auto sink = [&](const HttpResponseHead&, std::string_view chunk) {
    tooLarge = body.size() + chunk.size() > kMaxReplyBytes;
    if (!tooLarge) body.append(chunk);
    return !tooLarge;
  };
  Result<HttpResponse> sent = client.send(Context::background(), requestFor(config, line), sink);
  std::string failure;
  if (!sent) {
    failure = sent.error().text;
  } else if (sent.value().head.status == 202) {
    return {};
  } else if (!isSuccess(sent.value().head)) {
    failure = httpFailure(config, sent.value().head, body);
  } else if (tooLarge) {
    failure = "POST " + config.url + ": reply larger than 16 MiB";
  } else if (sent.value().bodyError) {
    failure = sent.value().bodyError->text;
  } else if (std::string reply = oneLine(body); reply.empty()) {
    return {};
  } else if (isJSON(reply)) {
    return {std::move(reply), ""};
  } else {
    failure = "POST " + config.url + ": the reply is not JSON: " + reply.substr(0, 512);
  }
  return {errorReplyFor(line, failure), failure};
}
