// quillmere-mcp-stdio: connects an MCP host that starts servers as programs speaking JSON-RPC on
// standard input and output to the Quillmere server's HTTP endpoint.
//
//   QUILLMERE_MCP_URL=http://127.0.0.1:3100/mcp MCP_API_KEY=... quillmere-mcp-stdio
//
// One message per line in, one reply per request line out (in the order the replies come);
// diagnostics go to standard error. At the end of standard input the replies of what is under
// way are still written, then the bridge exits; SIGTERM or SIGINT cancel what is under way and
// end it at once.

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/curl_http_client.h"
#include "stdio_bridge/bridge_config.h"
#include "stdio_bridge/bridge_loop.h"

namespace {

constexpr char kUsage[] =
    "usage: quillmere-mcp-stdio\n"
    "Reads JSON-RPC messages, one per line, on standard input, POSTs each to the Quillmere\n"
    "server's MCP endpoint and writes each reply as one line on standard output.\n"
    "Environment: QUILLMERE_MCP_URL (default http://127.0.0.1:3100/mcp), MCP_API_KEY.\n"
    "Which tools there are is the server's setting (MCP_TOOLSETS), not the bridge's.\n";

std::optional<std::string> environmentValue(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

// A proxy from the environment must not carry traffic meant for this machine's own server.
void bypassProxiesForLoopback() {
  for (const char* name : {"no_proxy", "NO_PROXY"}) {
    std::string list = environmentValue(name).value_or("");
    list += list.empty() ? "127.0.0.1,localhost,::1" : ",127.0.0.1,localhost,::1";
    ::setenv(name, list.c_str(), 1);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1) {
    bool help = std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0;
    std::fputs(kUsage, help ? stdout : stderr);
    return help ? 0 : 2;
  }
  std::signal(SIGPIPE, SIG_IGN);  // a host that closed our output ends the bridge, not by a signal
  // Before any thread starts, so that every thread inherits the mask and the loop alone sees them.
  if (!blockStopSignals()) {
    std::fputs("quillmere-mcp-stdio: cannot block SIGTERM and SIGINT\n", stderr);
    return 1;
  }
  BridgeConfig config = readBridgeConfig(environmentValue);
  if (isLoopbackURL(config.url)) bypassProxiesForLoopback();
  auto client = makeCurlHttpClient(kReplyTimeout);
  return runBridge(*client, config);
}
