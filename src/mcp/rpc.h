#pragma once
// The JSON-RPC 2.0 envelope of the MCP endpoint.

#include <boost/json/value.hpp>

#include <cstdint>
#include <optional>
#include <string>

#include "platform/json_write.h"

struct RPCRequest {
  std::string JSONRPC;                        // never examined, but must be a string or null
  ExactUntyped ID;                            // absent, or the member's value (null included)
  std::string Method;
  std::optional<boost::json::value> Params;   // only tools/call reads it
  // Present in a response a client posts (which has no method): they tell it from a request.
  std::optional<boost::json::value> Result;
  std::optional<boost::json::value> Error;

  template <class Self, class Visitor>
  static void describe(Self& self, Visitor& field) {
    field("jsonrpc", self.JSONRPC);
    field("id", self.ID, FieldOption::kOmitEmpty);
    field("method", self.Method);
    field("params", self.Params, FieldOption::kOmitEmpty);
    field("result", self.Result, FieldOption::kOmitEmpty);
    field("error", self.Error, FieldOption::kOmitEmpty);
  }
};

struct RPCError {
  std::int64_t Code = 0;
  std::string Message;
  std::optional<std::string> Data;  // always set, so always written, even when empty

  template <class Self, class Visitor>
  static void describe(Self& self, Visitor& field) {
    field("code", self.Code);
    field("message", self.Message);
    field("data", self.Data, FieldOption::kOmitEmpty);
  }
};

// An error whose data is any JSON, as the stateless revision's errors carry objects.
struct RPCErrorJson {
  std::int64_t Code = 0;
  std::string Message;
  std::optional<RawJson> Data;  // the encoded data; its text must outlive the encoding

  template <class Self, class Visitor>
  static void describe(Self& self, Visitor& field) {
    field("code", self.Code);
    field("message", self.Message);
    field("data", self.Data, FieldOption::kOmitEmpty);
  }
};

struct RPCErrorJsonResponse {
  std::string JSONRPC = "2.0";
  ExactUntyped ID;
  RPCErrorJson Error;

  template <class Self, class Visitor>
  static void describe(Self& self, Visitor& field) {
    field("jsonrpc", self.JSONRPC);
    field("id", self.ID, FieldOption::kOmitEmpty);
    field("error", self.Error);
  }
};

struct RPCResponse {
  std::string JSONRPC = "2.0";
  ExactUntyped ID;  // a number is written with the text it was sent with
  std::optional<RawJson> Result;
  std::optional<RPCError> Error;

  template <class Self, class Visitor>
  static void describe(Self& self, Visitor& field) {
    field("jsonrpc", self.JSONRPC);
    field("id", self.ID, FieldOption::kOmitEmpty);
    field("result", self.Result, FieldOption::kOmitEmpty);
    field("error", self.Error, FieldOption::kOmitEmpty);
  }
};

inline constexpr std::int64_t kParseError = -32700;
inline constexpr std::int64_t kMethodNotFound = -32601;
inline constexpr std::int64_t kInvalidParams = -32602;
inline constexpr std::int64_t kInvalidRequest = -32600;
// The stateless revision's errors: headers that do not match the body, and a revision the server
// does not speak (also sent for a legacy MCP-Protocol-Version header it does not know).
inline constexpr std::int64_t kHeaderMismatch = -32020;
inline constexpr std::int64_t kUnsupportedProtocolVersion = -32022;

// The reply to a call that succeeded, `result` being its JSON text: the same bytes as an
// RPCResponse holding them, written without the record, as the cheap methods answer often.
// `id` may be null: no id.
std::string encodeResultReply(const ExactUntyped* id, std::string_view result);

// The id to echo, inside `request`: a number as it was written, other values as decoded; null
// when the id is absent, null, or holds a number beyond the float range that has no text.
const ExactUntyped* replyID(const RPCRequest& request);

// A JSON-RPC response posted by the client: an id, a result or an error, and no method.
bool isResponse(const RPCRequest& request);
