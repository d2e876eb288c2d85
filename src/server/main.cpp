// Quillmere: a read-only MCP server for one Basecamp account.
// Reads its settings from the environment, loads the token file and serves HTTP on 127.0.0.1
// until SIGTERM or SIGINT.

#include "connection/app.h"
#include "connection/oauth.h"
#include "mcp/endpoint.h"
#include "platform/curl_http_client.h"
#include "platform/log.h"
#include "platform/request_pacer.h"
#include "server/config.h"
#include "server/health.h"
#include "server/host_admission.h"
#include "server/http_server.h"
#include "server/process_setup.h"
#include "server/router.h"
#include "server/stop_signal.h"

namespace {

// The settings that are read into more than text; one that does not read stops the server.
void applySettings(App& app) {
  auto rateLimit = parseRateLimit(app.cfg.RateLimit);
  if (!rateLimit) logFatal("BASECAMP_RATE_LIMIT: " + rateLimit.error().text);
  app.pacer = std::make_shared<RequestPacer>(rateLimit.value());
  auto callTimeout = parseToolCallTimeout(app.cfg.ToolCallTimeout);
  if (!callTimeout) logFatal("TOOL_CALL_TIMEOUT: " + callTimeout.error().text);
  app.toolCallTimeout = callTimeout.value();
}

// /health and /mcp answer only requests that name this server in their Host; the OAuth routes
// are guarded by their own state.
void addRoutes(Router& router, App& app) {
  HostAdmission hosts(app.cfg.PublicURL);
  auto host = [hosts](Response& w, const Request& r) { return hosts.admit(w, r); };
  router.handle("/health", [&app](Response& w, const Request& r) { health(app, w, r); }, {host, nullptr});
  router.handle("/oauth/start", [&app](Response& w, const Request& r) { oauthStart(app, w, r); });
  // The callback and the choice of account (posted from the callback's page, it saves the token
  // file) wait on Basecamp and the disk: they run on worker threads.
  router.handle("/oauth/callback", onWorkerThread([&app](Response& w, const Request& r) { oauthCallback(app, w, r); }));
  router.handle("/oauth/account", onWorkerThread([&app](Response& w, const Request& r) { oauthChooseAccount(app, w, r); }),
                {nullptr, [](const Request& r) { return r.method == "POST"; }});
  auto mcpAdmits = [hosts, &app](Response& w, const Request& r) { return hosts.admit(w, r) && mcpAdmit(app.cfg, w, r); };
  router.handle("/mcp", [&app](Response& w, const Request& r) { mcp(app, w, r); }, {mcpAdmits, mcpReadsBody});
}

}  // namespace

int main() {
  ignoreBrokenPipes();
  App app;
  app.cfg = readConfig(processEnvironment());
  app.http = makeCurlHttpClient();
  applySettings(app);
  Status loaded = loadToken(app);  // a missing or broken token file leaves the server not connected

  Router router;
  addRoutes(router, app);

  std::string address = "127.0.0.1:" + app.cfg.Port;
  logf("Quillmere read-only MCP listening on {}", address);
  logf("Health: {}/health", app.cfg.PublicURL);
  logLine(connectHint(app.cfg));
  reportTokenLoad(app, loaded);
  if (app.cfg.MCPKey.empty()) logf("MCP_API_KEY is not set: /mcp admits every caller on this machine");
  raiseOpenFileLimit();
  auto stop = installStopSignals();
  if (!stop) logFatal(stop.error().text);
  auto listener = listenLoopback(app.cfg.Port);
  if (!listener) logFatal(listener.error().text);
  Status served = serve(listener.value(), router, ServerTimeouts{}, stop.value());
  if (!served) logFatal(served.error().text);
  return 0;
}
