#include "server/health.h"

#include <ctime>

#include "platform/json_reply.h"

namespace {

struct HealthReply {
  std::string account;
  bool connected = false;
  // Why a token that is there does not count as connected; left out when there is none.
  std::string error;
  bool ok = true;
  std::string service = "quillmere-mcp-readonly";
  std::string time;

  // Written in sorted key order, as every JSON object of the server is.
  template <class Self, class Visitor>
  static void describe(Self& self, Visitor& field) {
    field("account", self.account);
    field("connected", self.connected);
    field("error", self.error, FieldOption::kOmitEmpty);
    field("ok", self.ok);
    field("service", self.service);
    field("time", self.time);
  }
};

std::string utcTimestamp(std::chrono::system_clock::time_point now) {
  std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  std::tm utc{};
  ::gmtime_r(&seconds, &utc);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
  return text;
}

}  // namespace

void health(const TokenKeeper& tokens, const Clock& clock, Response& response, const Request&) {
  HealthReply reply;
  TokenState tok = tokens.current();
  reply.connected = !tok.AccessToken.empty() && tok.AccountID != 0;
  if (auto refusal = tokens.expiry(); refusal && reply.connected) {
    reply.connected = false;
    reply.error = tokens.authorizationExpired(*refusal);
  }
  reply.account = tok.AccountName;
  reply.time = utcTimestamp(clock.now());
  writeJSON(response, 200, reply);
}
