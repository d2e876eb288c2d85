/*
 * Tests the one-use, time-limited and browser-bound claims of pending sign-ins, covering both
 * OAuth states and account-choice keys. Each scenario builds its own store, so rows do not affect
 * one another.
 */
#include "connection/oauth_flows.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// A fixed Unix time, so expiry boundaries can be written as exact offsets.
constexpr std::int64_t kStart = 1'800'000'000;

TEST(OAuthFlows, AuthorizationClaims) {
  struct Case {
    const char* name;
    std::string state;
    std::string browser;
    std::int64_t at;
    FlowClaim first;
    FlowClaim second;  // the same presentation once more
  };
  // Every row starts from "s1" for browser "b1", begun at kStart. At kStart+599 the flow is still
  // claimable. At kStart+600 it is expired, because a flow expires when its expiry is less than or
  // equal to now. A successful or expired first claim erases the flow, so the second claim is
  // unknown. A wrong browser leaves it, so the second claim fails the same way.
  const Case cases[] = {
      {"right state and browser", "s1", "b1", kStart + 1, FlowClaim::kClaimed, FlowClaim::kUnknown},
      {"last second of its life", "s1", "b1", kStart + kFlowLifetimeSeconds - 1, FlowClaim::kClaimed,
       FlowClaim::kUnknown},
      {"ten minutes later", "s1", "b1", kStart + kFlowLifetimeSeconds, FlowClaim::kExpired, FlowClaim::kUnknown},
      {"no cookie", "s1", "", kStart + 1, FlowClaim::kOtherBrowser, FlowClaim::kOtherBrowser},
      {"another browser's cookie", "s1", "b2", kStart + 1, FlowClaim::kOtherBrowser, FlowClaim::kOtherBrowser},
      {"unknown state", "s2", "b1", kStart + 1, FlowClaim::kUnknown, FlowClaim::kUnknown},
      {"state prefix", "s", "b1", kStart + 1, FlowClaim::kUnknown, FlowClaim::kUnknown},
      {"empty state", "", "b1", kStart + 1, FlowClaim::kUnknown, FlowClaim::kUnknown},
  };
  for (const auto& c : cases) {
    OAuthFlows flows;
    flows.beginAuthorization("s1", "b1", kStart);
    EXPECT_EQ(flows.claimAuthorization(c.state, c.browser, c.at), c.first) << c.name;
    EXPECT_EQ(flows.claimAuthorization(c.state, c.browser, c.at), c.second) << c.name;
  }
}

TEST(OAuthFlows, AnotherBrowserLeavesTheFlowToItsOwner) {
  OAuthFlows flows;
  flows.beginAuthorization("s1", "b1", kStart);
  EXPECT_EQ(flows.claimAuthorization("s1", "intruder", kStart), FlowClaim::kOtherBrowser);
  EXPECT_EQ(flows.claimAuthorization("s1", "b1", kStart), FlowClaim::kClaimed);
}

TEST(OAuthFlows, SeveralFlowsAtOnceUpToTheLimit) {
  OAuthFlows flows;
  // With the limit at 8, this makes nine flows, s0 to s8. The ninth add finds eight live flows and
  // evicts s0.
  for (std::size_t i = 0; i <= kMaxPendingFlows; ++i) {
    std::string state = "s";
    state += std::to_string(i);
    flows.beginAuthorization(state, "b", kStart);
  }
  EXPECT_EQ(flows.claimAuthorization("s0", "b", kStart), FlowClaim::kUnknown);  // the oldest went
  EXPECT_EQ(flows.claimAuthorization("s1", "b", kStart), FlowClaim::kClaimed);
  EXPECT_EQ(flows.claimAuthorization("s8", "b", kStart), FlowClaim::kClaimed);
}

TEST(OAuthFlows, ChoiceIsHandedOverOnce) {
  OAuthFlows flows;
  // The pending choice holds tokens "a" and "r", expiry 9, and two accounts. All of it must come
  // back whole on the claim.
  flows.awaitChoice("k1", "b1", PendingChoice{"a", "r", 9, {{1, "One"}, {2, "Two"}}}, kStart);
  PendingChoice choice;
  // A choice key is no OAuth state, and an OAuth state no choice key.
  EXPECT_EQ(flows.claimAuthorization("k1", "b1", kStart), FlowClaim::kUnknown);
  EXPECT_EQ(flows.claimChoice("k1", "b2", kStart, choice), FlowClaim::kOtherBrowser);
  EXPECT_EQ(flows.claimChoice("k1", "b1", kStart, choice), FlowClaim::kClaimed);
  EXPECT_EQ(choice.AccessToken, "a");
  ASSERT_EQ(choice.Accounts.size(), 2u);
  EXPECT_EQ(choice.Accounts[1].second, "Two");
  // The successful claim erased the entry, so presenting the key again finds nothing.
  EXPECT_EQ(flows.claimChoice("k1", "b1", kStart, choice), FlowClaim::kUnknown);

  flows.awaitChoice("k2", "b1", PendingChoice{}, kStart);
  // A choice key expires on the same boundary as an OAuth state, exactly kFlowLifetimeSeconds
  // after it was stored.
  EXPECT_EQ(flows.claimChoice("k2", "b1", kStart + kFlowLifetimeSeconds, choice), FlowClaim::kExpired);
}

}  // namespace
