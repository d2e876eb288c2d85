#include "mcp/rpc.h"

std::optional<boost::json::value> replyID(const RPCRequest& request) {
  if (!request.ID || request.ID->is_null()) return std::nullopt;
  boost::json::value id;
  if (!decodeJson(*request.ID, id).ok()) return std::nullopt;
  return id;
}
