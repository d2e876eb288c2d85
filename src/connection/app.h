#pragma once
// The one application object, shared by reference by every request thread. It lives here, in the
// lowest subsystem that needs it, so that connection/, basecamp/, reports/ and mcp/ can all use it.

#include <chrono>
#include <memory>
#include <string>

#include "connection/oauth_flows.h"
#include "connection/refresh_flight.h"
#include "connection/token_store.h"
#include "platform/clock.h"
#include "platform/mutex.h"

class HttpClient;
class RequestPacer;

// The settings, read once from the environment at start-up (see server/config.h).
struct Config {
  std::string Port;
  std::string PublicURL;
  std::string MCPKey;
  std::string BasecampClientID;
  std::string BasecampSecret;
  std::string BasecampRedirect;
  std::string UserAgent;
  std::string TokenFile;
  // The Basecamp account to connect, by ID, when a login has several; empty: the person chooses.
  std::string AccountID;
  // Where Basecamp lives; replaceable so that tests and the demo can use a local fake.
  std::string APIOrigin;
  std::string AuthOrigin;
  // Requests per window allowed to the API, e.g. "50/10s"; "0" for no pacing.
  std::string RateLimit;
  // How long a tool call may run, e.g. "55s" (parsed into App::toolCallTimeout).
  std::string ToolCallTimeout;
};

struct App {
  Config cfg;  // only read after start-up

  // The token state, behind its lock.
  TokenStore tokens;
  // The browser sign-ins under way.
  OAuthFlows oauthFlows;

  // One outbound client for every request to Basecamp, used from all threads at once.
  std::shared_ptr<HttpClient> http;
  // Keeps requests to the API within Basecamp's rate limit; none: requests go at once.
  std::shared_ptr<RequestPacer> pacer;
  // How long a tool call may run, counted from its request's arrival; then it is cut short with an
  // error, before the clients' own time-out (60 s for the common ones) gives up on it.
  std::chrono::milliseconds toolCallTimeout{std::chrono::seconds(55)};
  const Clock* clock = &Clock::system();

  // Lets one token-file save finish before the next begins, so that overlapping saves cannot
  // interleave their writes to the temporary file.
  Mutex saveMu;

  // Lets one token refresh serve every request that finds the token due at the same time.
  RefreshFlight refreshFlight;
};
