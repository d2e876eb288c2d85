#pragma once
// The browser sign-ins under way. Each is bound to the browser that began it by a random value
// kept in a cookie, and to a key: first the OAuth state sent to Basecamp, then (when the login has
// several Basecamp accounts) the key of the page where the person picks one. A key is good for one
// use and for kFlowLifetimeSeconds; a presentation without the browser's value uses nothing up.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/mutex.h"

inline constexpr std::int64_t kFlowLifetimeSeconds = 600;
// Beyond this many sign-ins under way, beginning another forgets the oldest.
inline constexpr std::size_t kMaxPendingFlows = 8;

// What a sign-in that waits for the person's choice of account already holds.
struct PendingChoice {
  std::string AccessToken;
  std::string RefreshToken;
  std::int64_t ExpiresAt = 0;
  // The Basecamp accounts offered, as (ID, name).
  std::vector<std::pair<std::int64_t, std::string>> Accounts;
};

enum class FlowClaim {
  kClaimed,       // the key and the browser match: the key is used up
  kUnknown,       // no such key: never made, already used, or forgotten
  kExpired,       // made more than kFlowLifetimeSeconds ago: now forgotten
  kOtherBrowser,  // presented without the cookie of the browser that began it: left as it was
};

class OAuthFlows {
 public:
  // Remembers a sign-in waiting at Basecamp under `state`. All times are Unix seconds.
  void beginAuthorization(std::string state, std::string browser, std::int64_t now) EXCLUDES(mu_);
  FlowClaim claimAuthorization(std::string_view state, std::string_view browser, std::int64_t now)
      EXCLUDES(mu_);

  // Remembers a sign-in waiting for the person to pick one of `choice.Accounts` under `key`.
  void awaitChoice(std::string key, std::string browser, PendingChoice choice, std::int64_t now) EXCLUDES(mu_);
  FlowClaim claimChoice(std::string_view key, std::string_view browser, std::int64_t now,
                        PendingChoice& choice) EXCLUDES(mu_);

 private:
  struct Flow {
    std::string key;
    std::string browser;
    std::int64_t expiresAt = 0;
    std::optional<PendingChoice> choice;  // none while waiting at Basecamp
  };
  void add(Flow flow, std::int64_t now) REQUIRES(mu_);
  FlowClaim claim(std::string_view key, bool choosing, std::string_view browser, std::int64_t now,
                  PendingChoice* choice) EXCLUDES(mu_);

  Mutex mu_;
  std::vector<Flow> flows_ GUARDED_BY(mu_);  // oldest first
};
