// The /mcp handler from body bytes to reply, called with a plain Request as the router would.
// The account is connected and Basecamp answers every request with one canned answer (chosen by
// the input's first byte), so tools/call runs its reports too. Every reply is well-formed: a
// status the endpoint uses, and a body that is empty or one JSON document and a newline; a
// JSON-RPC reply holds either a result or an error.

#include "fuzz_app.h"
#include "fuzz_input.h"
#include "mcp/endpoint.h"
#include "platform/json_parse.h"

namespace {

void checkReply(const Response& response, bool post) {
  int s = response.status;
  fuzzCheck(s == 200 || s == 202 || s == 401 || s == 403 || s == 405, "a status the endpoint uses",
            std::to_string(s));
  if (response.body.empty()) return;
  fuzzCheck(response.body.back() == '\n', "the body ends with a newline", response.body);
  auto reply = parseJson(response.body);
  fuzzCheck(reply.ok() && reply.value().is_object(), "the body is one JSON object", response.body);
  if (!post || s != 200) return;
  const auto& object = reply.value().get_object();
  fuzzCheck(object.contains("result") != object.contains("error"), "a result or an error", response.body);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzInput input(data, size);
  const McpRoute& route = fuzzServer(input.takeByte()).mcpRoute;
  Request request;
  request.method = "POST";
  request.path = "/mcp";
  request.headers = {{"Content-Type", "application/json"}, {"Accept", "application/json, text/event-stream"}};
  request.body = std::string(input.rest());
  Response response;
  mcp(route, response, request);
  if (auto job = std::move(response.blockingJob)) job(response);  // a tools/call, as a worker runs it
  checkReply(response, true);
  return 0;
}
