#include "mcp/rpc.h"

#include <gtest/gtest.h>

#include <boost/json/serialize.hpp>

#include "platform/json_parse.h"

// The direct writing of a successful reply gives the bytes of the record.
TEST(RPC, ResultReplyMatchesTheRecord) {
  const char* ids[] = {"1", "-2.5", "9007199254740993", "18446744073709551615", R"("abc")", R"("<&>\u2028")", R"({"b":1,"a":[2,null]})", "true"};
  const char* results[] = {"{}", R"({"tools":[{"name":"x"}]})"};
  for (const char* result : results) {
    std::vector<std::optional<boost::json::value>> cases = {std::nullopt};
    for (const char* id : ids) cases.push_back(parseJson(id).value());
    for (const auto& id : cases) {
      RPCResponse record;
      record.ID = id;
      record.Result = RawJson{result};
      EXPECT_EQ(encodeResultReply(id, result), encodeJson(record)) << (id ? boost::json::serialize(*id) : "no id");
    }
  }
}
