/*
 * Fills a response with JSON text: the JSON content type, the given status, and the text followed
 * by one newline.
 */
#include "platform/write_json.h"

void writeJSONText(Response& response, int status, std::string_view json) {
  response.setHeader("Content-Type", "application/json");
  response.status = status;
  response.body.reserve(json.size() + 1);
  response.body.assign(json);
  response.body += '\n';
}
