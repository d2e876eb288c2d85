// Quillmere: a read-only MCP server for one Basecamp account.
// Reads its settings from the environment, loads the token file and serves HTTP on 127.0.0.1
// until SIGTERM or SIGINT.

#include "basecamp/api_client.h"
#include "basecamp/conditional_cache.h"
#include "basecamp/request_slots.h"
#include "connection/oauth.h"
#include "connection/token_keeper.h"
#include "mcp/endpoint.h"
#include "mcp/tool_table.h"
#include "platform/curl_http_client.h"
#include "platform/log.h"
#include "platform/request_pacer.h"
#include "reports/account_reports.h"
#include "reports/reports.h"
#include "server/config.h"
#include "server/health.h"
#include "server/host_admission.h"
#include "server/http_server.h"
#include "server/process_setup.h"
#include "server/router.h"
#include "server/stop_signal.h"

namespace {

// At most this many requests to Basecamp are under way at once, across every tool call and the
// reads each runs side by side: a browser's habit with one host.
constexpr int kRequestsInFlight = 6;

// The collaborators of the routes, each built from the settings it reads and given only the
// pieces it uses. Members are built in order and destroyed in reverse.
struct Server {
  explicit Server(Settings checked)
      : settings(std::move(checked)),
        http(makeCurlHttpClient()),
        pacer(settings.rateLimit),
        tokens(*http, Clock::system(), settings.tokens),
        slots(kRequestsInFlight),
        cache(settings.cacheBytes),
        basecamp(*http, &pacer, tokens, Clock::system(), settings.basecamp, &slots,
                 settings.cacheBytes > 0 ? &cache : nullptr),
        reports(basecamp, Clock::system()),
        accountReports(basecamp, Clock::system()),
        tools(reports, accountReports, settings.toolsets),
        oauth(settings.oauth, *http, tokens, Clock::system()),
        mcpRoute{settings.mcp, tools, settings.toolCallTimeout} {}

  const Settings settings;
  // One outbound client for every request to Basecamp, used from all threads at once.
  std::unique_ptr<HttpClient> http;
  RequestPacer pacer;
  TokenKeeper tokens;
  RequestSlots slots;
  ConditionalCache cache;
  BasecampClient basecamp;
  Reports reports;
  AccountReports accountReports;
  ToolTable tools;
  OAuthRoutes oauth;
  McpRoute mcpRoute;
};

// /health and /mcp answer only requests that name this server in their Host; the OAuth routes
// are guarded by their own state.
void addRoutes(Router& router, Server& server) {
  HostAdmission hosts(server.settings.publicURL);
  auto host = [hosts](Response& w, const Request& r) { return hosts.admit(w, r); };
  router.handle("/health", [&server](Response& w, const Request& r) { health(server.tokens, Clock::system(), w, r); },
                {host, nullptr});
  router.handle("/oauth/start", [&server](Response& w, const Request& r) { server.oauth.start(w, r); });
  // The callback and the choice of account (posted from the callback's page, it saves the token
  // file) wait on Basecamp and the disk: they run on worker threads.
  router.handle("/oauth/callback",
                onWorkerThread([&server](Response& w, const Request& r) { server.oauth.callback(w, r); }));
  router.handle("/oauth/account",
                onWorkerThread([&server](Response& w, const Request& r) { server.oauth.chooseAccount(w, r); }),
                {nullptr, [](const Request& r) { return r.method == "POST"; }});
  const McpRoute& route = server.mcpRoute;
  auto mcpAdmits = [hosts, &route](Response& w, const Request& r) {
    return hosts.admit(w, r) && mcpAdmit(route.admission, w, r);
  };
  router.handle("/mcp", [&route](Response& w, const Request& r) { mcp(route, w, r); }, {mcpAdmits, mcpReadsBody});
}

}  // namespace

int main() {
  ignoreBrokenPipes();
  auto settings = checkSettings(readConfig(processEnvironment()));
  if (!settings) logFatal(settings.error().text);
  Server server(std::move(settings.value()));
  Status loaded = server.tokens.load();  // a missing or broken token file leaves the server not connected

  Router router;
  addRoutes(router, server);

  std::string address = "127.0.0.1:" + server.settings.port;
  logf("Quillmere read-only MCP listening on {}", address);
  logf("Health: {}/health", server.settings.publicURL);
  logLine(connectHint(server.settings.oauth));
  server.tokens.reportLoad(loaded);
  if (server.settings.mcp.key.empty()) logf("MCP_API_KEY is not set: /mcp admits every caller on this machine");
  raiseOpenFileLimit();
  auto stop = installStopSignals();
  if (!stop) logFatal(stop.error().text);
  auto listener = listenLoopback(server.settings.port);
  if (!listener) logFatal(listener.error().text);
  Status served = serve(listener.value(), router, ServerTimeouts{}, stop.value());
  if (!served) logFatal(served.error().text);
  return 0;
}
