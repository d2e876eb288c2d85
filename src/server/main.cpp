// Quillmere: a read-only MCP server for one Basecamp account.
// Reads its settings from the environment, loads the token file and serves HTTP on 127.0.0.1
// until SIGTERM or SIGINT.

#include <unistd.h>

#include <cstdio>

#include "connection/app.h"
#include "connection/oauth.h"
#include "mcp/endpoint.h"
#include "platform/curl_http_client.h"
#include "platform/log.h"
#include "platform/request_pacer.h"
#include "server/config.h"
#include "server/health.h"
#include "server/http_server.h"
#include "server/request_log.h"
#include "server/router.h"
#include "server/stop_signal.h"

int main() {
  App app;
  app.cfg = readConfig(processEnvironment());
  app.http = makeCurlHttpClient();
  auto rateLimit = parseRateLimit(app.cfg.RateLimit);
  if (!rateLimit) logFatal("BASECAMP_RATE_LIMIT: " + rateLimit.error().text);
  app.pacer = std::make_shared<RequestPacer>(rateLimit.value());
  Status loaded = loadToken(app);  // a missing or broken token file leaves the server not connected

  Router router;
  router.handle("/health", [&app](Response& w, const Request& r) { health(app, w, r); });
  router.handle("/oauth/start", [&app](Response& w, const Request& r) { oauthStart(app, w, r); });
  // The callback and tool calls wait on Basecamp: they run on worker threads.
  RequestPolicy callback{nullptr, [](const Request&) { return true; }};
  router.handle("/oauth/callback", [&app](Response& w, const Request& r) { oauthCallback(app, w, r); }, callback);
  // The choice of account, posted from the callback's page, saves the token file.
  RequestPolicy choice{[](const Request& r) { return r.method == "POST"; }, [](const Request&) { return true; }};
  router.handle("/oauth/account", [&app](Response& w, const Request& r) { oauthChooseAccount(app, w, r); }, choice);
  RequestPolicy mcpPolicy{[&app](const Request& r) { return mcpReadsBody(app.cfg, r); }, mcpBlocks};
  router.handle("/mcp", [&app](Response& w, const Request& r) { mcp(app, w, r); }, mcpPolicy);
  Service service(logRequests([&router](Response& w, const Request& r) { router(w, r); }), router.policy());

  std::string address = "127.0.0.1:" + app.cfg.Port;
  logf("Quillmere read-only MCP listening on {}", address);
  logf("Health: {}/health", app.cfg.PublicURL);
  logLine(connectHint(app.cfg));
  reportTokenLoad(app, loaded);
  auto stop = installStopSignals();
  if (!stop) logFatal(stop.error().text);
  auto listener = listenLoopback(app.cfg.Port);
  if (!listener) logFatal(listener.error().text);
  Status served = serve(listener.value(), service, ServerTimeouts{}, stop.value());
  if (!served) logFatal(served.error().text);
  // A request beyond the grace period may still run on a worker thread: end without running
  // static destructors under it. The token file needs nothing, as every save replaces it whole.
  std::fflush(stderr);
  ::_exit(0);
}
