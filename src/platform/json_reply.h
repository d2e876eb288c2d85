#pragma once
// Writes a complete JSON reply: Content-Type "application/json", the status, then the value as one
// HTML-safe JSON document followed by a newline.

#include <string_view>

#include "platform/json_write.h"
#include "platform/http_message.h"

// `json` must already be the encoded document (without the final newline).
void writeJSONText(Response& response, int status, std::string_view json);
void writeJSONText(Response& response, int status, std::string&& json);

template <class T>
void writeJSON(Response& response, int status, const T& value) {
  writeJSONText(response, status, encodeJson(value));
}
