#pragma once
// The JSON-RPC 2.0 envelope of the MCP endpoint.

#include <boost/json/value.hpp>

#include <cstdint>
#include <optional>
#include <string>

#include "platform/json_write.h"

struct RPCRequest {
  std::string JSONRPC;                        // never examined, but must be a string or null
  std::optional<boost::json::value> ID;       // absent, or the member's value (null included)
  std::string Method;
  std::optional<boost::json::value> Params;   // only tools/call reads it

  template <class Self, class Visitor>
  static void describe(Self& self, Visitor& field) {
    field("jsonrpc", self.JSONRPC);
    field("id", self.ID, FieldOption::kOmitEmpty);
    field("method", self.Method);
    field("params", self.Params, FieldOption::kOmitEmpty);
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

struct RPCResponse {
  std::string JSONRPC = "2.0";
  std::optional<boost::json::value> ID;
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

// The reply to a call that succeeded, `result` being its JSON text: the same bytes as an
// RPCResponse holding them, written without the record, as the cheap methods answer often.
std::string encodeResultReply(const std::optional<boost::json::value>& id, std::string_view result);

// The id to echo: the request's id decoded as an untyped value; none when it is absent, null or
// cannot be decoded.
std::optional<boost::json::value> replyID(const RPCRequest& request);
