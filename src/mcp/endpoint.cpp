#include "mcp/endpoint.h"

#include <boost/url/parse.hpp>

#include "mcp/catalogue.h"
#include "mcp/dispatch.h"
#include "mcp/rpc.h"
#include "platform/query.h"
#include "platform/secure.h"
#include "platform/unicode.h"
#include "platform/write_json.h"

namespace {

constexpr std::string_view kInitializeResult =
    R"({"capabilities":{"tools":{"listChanged":false}},"protocolVersion":"2025-06-18",)"
    R"("serverInfo":{"name":"quillmere-readonly","version":"1.0.0"}})";
constexpr std::string_view kDescription =
    R"({"endpoint":"/mcp","name":"quillmere-readonly","transport":"streamable-http"})";

std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
  return out;
}

// "scheme://host[:port]" in lower case, with the scheme's default port left out; "" when unusable.
std::string originOf(std::string_view url) {
  auto parsed = boost::urls::parse_absolute_uri(url);
  if (!parsed || !parsed->has_authority()) return "";
  std::string scheme = lower(parsed->scheme());
  std::string origin = scheme + "://" + lower(std::string(parsed->encoded_host()));
  std::string port(parsed->port());
  bool defaultPort = (scheme == "http" && port == "80") || (scheme == "https" && port == "443");
  if (!port.empty() && !defaultPort) origin += ":" + port;
  return origin;
}

bool isLoopbackOrigin(std::string_view origin) {
  auto parsed = boost::urls::parse_absolute_uri(origin);
  if (!parsed || !parsed->has_authority()) return false;
  std::string scheme = lower(parsed->scheme());
  std::string host = lower(std::string(parsed->encoded_host()));
  return (scheme == "http" || scheme == "https") &&
         (host == "127.0.0.1" || host == "localhost" || host == "[::1]");
}

bool acceptsEventStream(const Request& request) {
  for (const auto& [name, value] : request.headers) {
    if (lower(name) != "accept") continue;
    std::string_view rest = value;
    while (!rest.empty()) {
      std::size_t comma = rest.find(',');
      std::string_view range = rest.substr(0, comma);
      rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
      range = trimSpace(range.substr(0, range.find(';')));
      if (lower(range) == "text/event-stream") return true;
    }
  }
  return false;
}

void writeRPC(Response& response, const RPCResponse& reply) { writeJSON(response, 200, reply); }

void writeRPCError(Response& response, std::optional<boost::json::value> id, std::int64_t code,
                   std::string message, std::string data) {
  RPCResponse reply;
  reply.ID = std::move(id);
  reply.Error = RPCError{code, std::move(message), std::move(data)};
  writeRPC(response, reply);
}

void writeResult(Response& response, std::optional<boost::json::value> id, std::string_view result) {
  RPCResponse reply;
  reply.ID = std::move(id);
  reply.Result = RawJson{std::string(result)};
  writeRPC(response, reply);
}

void answer(App& app, Response& response, const Request& request, const RPCRequest& rpc) {
  auto id = replyID(rpc);
  const std::string& method = rpc.Method;
  if (method == "initialize") return writeResult(response, std::move(id), kInitializeResult);
  if (method == "ping") return writeResult(response, std::move(id), "{}");
  if (method == "tools/list") return writeResult(response, std::move(id), toolsListResult());
  if (method == "notifications/initialized") {
    response.status = 202;
    return;
  }
  if (method == "tools/call") {
    auto params = decodeToolCallParams(rpc);
    if (!params) return writeRPCError(response, std::move(id), kInvalidParams, "invalid params", params.error().text);
    return writeResult(response, std::move(id), toolResult(app, *request.context, params.value()));
  }
  writeRPCError(response, std::move(id), kMethodNotFound, "method not found", method);
}

struct ErrorReply {
  std::string error;
  template <class Self, class Visitor>
  static void describe(Self& self, Visitor& field) {
    field("error", self.error);
  }
};

}  // namespace

bool authMCP(const Config& cfg, const Request& request) {
  if (cfg.MCPKey.empty()) return true;
  std::string queryKey = firstQueryValue(request.rawQuery, "key");
  std::string_view headerKey = request.header("Authorization");
  if (headerKey.size() >= 7 && headerKey.substr(0, 7) == "Bearer ") headerKey.remove_prefix(7);
  headerKey = trimSpace(headerKey);
  // Both comparisons always run, so the time taken tells nothing about either.
  bool byQuery = constantTimeEquals(queryKey, cfg.MCPKey);
  bool byHeader = constantTimeEquals(headerKey, cfg.MCPKey);
  return byQuery || byHeader;
}

bool originAllowed(const Config& cfg, const Request& request) {
  bool present = false;
  for (const auto& [name, value] : request.headers) {
    if (lower(name) == "origin") present = true;
  }
  if (!present) return true;
  std::string_view origin = request.header("Origin");
  if (isLoopbackOrigin(origin)) return true;
  std::string own = originOf(cfg.PublicURL);
  return !own.empty() && originOf(origin) == own;
}

void mcp(App& app, Response& response, const Request& request) {
  if (!originAllowed(app.cfg, request)) return writeJSON(response, 403, ErrorReply{"forbidden origin"});
  if (!authMCP(app.cfg, request)) return writeJSON(response, 401, ErrorReply{"unauthorized"});
  if (request.method == "GET") {
    response.setHeader("Allow", "POST");
    if (acceptsEventStream(request)) {
      response.status = 405;  // no event stream here; a client asking for one should not retry
      return;
    }
    return writeJSONText(response, 200, kDescription);
  }
  if (request.method != "POST") {
    response.status = 405;
    return;
  }
  if (request.bodyError) {
    return writeRPCError(response, std::nullopt, kParseError, "read error", request.bodyError->text);
  }
  RPCRequest rpc;
  auto document = parseJson(request.body);
  Status decoded = document ? decodeJson(document.value(), rpc) : Status(document.error());
  if (!decoded) return writeRPCError(response, std::nullopt, kParseError, "parse error", decoded.error().text);
  answer(app, response, request, rpc);
}
