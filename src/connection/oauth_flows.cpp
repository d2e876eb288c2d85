/*
 * Holds the pending sign-ins in one mutex-guarded list, oldest first, and lets each be claimed
 * only once. The two begin calls store a flow with an expiry ten minutes on. The two claim calls
 * share one lookup that checks the kind of flow, its expiry and its browser. A flow is erased when
 * it is claimed or found expired, and is left in place when the browser does not match.
 */
#include "connection/oauth_flows.h"

#include <algorithm>

#include "platform/secure.h"

void OAuthFlows::beginAuthorization(std::string state, std::string browser, std::int64_t now) {
  MutexLock hold(mu_);
  add(Flow{std::move(state), std::move(browser), now + kFlowLifetimeSeconds, std::nullopt}, now);
}

FlowClaim OAuthFlows::claimAuthorization(std::string_view state, std::string_view browser, std::int64_t now) {
  return claim(state, false, browser, now, nullptr);
}

void OAuthFlows::awaitChoice(std::string key, std::string browser, PendingChoice choice, std::int64_t now) {
  MutexLock hold(mu_);
  add(Flow{std::move(key), std::move(browser), now + kFlowLifetimeSeconds, std::move(choice)}, now);
}

FlowClaim OAuthFlows::claimChoice(std::string_view key, std::string_view browser, std::int64_t now,
                                  PendingChoice& choice) {
  return claim(key, true, browser, now, &choice);
}

void OAuthFlows::add(Flow flow, std::int64_t now) {
  // Every expired flow of either kind is dropped first, so the cap below counts only live flows.
  std::erase_if(flows_, [now](const Flow& f) { return f.expiresAt <= now; });
  // Still at the cap, the front entry is evicted; it is the oldest because flows are only
  // appended.
  if (flows_.size() >= kMaxPendingFlows) flows_.erase(flows_.begin());
  flows_.push_back(std::move(flow));
}

FlowClaim OAuthFlows::claim(std::string_view key, bool choosing, std::string_view browser, std::int64_t now,
                            PendingChoice* choice) {
  MutexLock hold(mu_);
  // Every key is compared whole, so the time taken tells nothing about how much of one matched.
  auto found = flows_.end();
  // The loop scans every flow even after a match. If two flows share a key, the later one is
  // taken. `choosing` keeps OAuth states and choice keys apart.
  for (auto it = flows_.begin(); it != flows_.end(); ++it) {
    if (constantTimeEquals(it->key, key) && it->choice.has_value() == choosing) found = it;
  }
  // An empty key is unknown even if a flow was stored under an empty key.
  if (key.empty() || found == flows_.end()) return FlowClaim::kUnknown;
  if (found->expiresAt <= now) {
    flows_.erase(found);
    return FlowClaim::kExpired;
  }
  // A wrong or missing browser value returns before anything is erased, so the rightful browser
  // can still claim the flow.
  if (browser.empty() || !constantTimeEquals(found->browser, browser)) return FlowClaim::kOtherBrowser;
  // The choice is moved out before the entry holding it is erased.
  if (choice != nullptr) *choice = std::move(*found->choice);
  flows_.erase(found);
  return FlowClaim::kClaimed;
}
