#include "platform/json_reply.h"

void writeJSONText(Response& response, int status, std::string_view json) {
  std::string text;
  text.reserve(json.size() + 1);
  text.assign(json);
  writeJSONText(response, status, std::move(text));
}

// The encoded document becomes the body itself: a long reply is not copied again.
void writeJSONText(Response& response, int status, std::string&& json) {
  response.setHeader("Content-Type", "application/json");
  response.status = status;
  json += '\n';
  response.body = std::move(json);
}
