#pragma once
// Writing JSON-RPC replies into a Response: results, the legacy errors (a string as data, HTTP
// 200) and the errors whose status and data the stateless revision chooses.

#include <cstdint>
#include <string>
#include <string_view>

#include "mcp/rpc.h"
#include "platform/http_message.h"

// `result` is the encoded result; `id` may be null: no id.
void writeResult(Response& response, const ExactUntyped* id, std::string_view result);

void writeRPCError(Response& response, const ExactUntyped* id, std::int64_t code, std::string message,
                   std::string data);

// `data` is encoded JSON, or "" for none.
void writeRPCErrorJson(Response& response, int status, const ExactUntyped* id, std::int64_t code,
                       std::string message, std::string_view data);

// 400 with -32022: `requested` is not a revision the server speaks; data names those it does.
void writeUnsupportedVersion(Response& response, const ExactUntyped* id, std::string_view requested);
