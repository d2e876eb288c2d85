// quillmere-mcp-stdio: connects an MCP host that starts servers as programs speaking JSON-RPC on
// standard input and output to the Quillmere server's HTTP endpoint.
//
//   QUILLMERE_MCP_URL=http://127.0.0.1:3100/mcp MCP_API_KEY=... quillmere-mcp-stdio
//
// One message per line in, one reply per line out, in order; diagnostics go to standard error.
// Ends when standard input ends or standard output is gone.

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>

#include "platform/curl_http_client.h"
#include "stdio_bridge/bridge.h"
#include "stdio_bridge/bridge_config.h"

namespace {

// A tool call may run long (Basecamp's rate limit, retries); the server's own write time-out is
// 120 s, so the bridge waits a little longer than that for any reply.
constexpr auto kReplyTimeout = std::chrono::seconds(150);

constexpr char kUsage[] =
    "usage: quillmere-mcp-stdio\n"
    "Reads JSON-RPC messages, one per line, on standard input, POSTs each to the Quillmere\n"
    "server's MCP endpoint and writes each reply as one line on standard output.\n"
    "Environment: QUILLMERE_MCP_URL (default http://127.0.0.1:3100/mcp), MCP_API_KEY.\n";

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

bool writeLine(const std::string& line) {
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fputc('\n', stdout);
  return std::fflush(stdout) == 0 && !std::ferror(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1) {
    bool help = std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0;
    std::fputs(kUsage, help ? stdout : stderr);
    return help ? 0 : 2;
  }
  std::signal(SIGPIPE, SIG_IGN);  // a host that closed our output ends the loop, not the process
  BridgeConfig config = readBridgeConfig(environmentValue);
  if (isLoopbackURL(config.url)) bypassProxiesForLoopback();
  auto client = makeCurlHttpClient(kReplyTimeout);
  std::ios::sync_with_stdio(false);
  std::string line;
  while (std::getline(std::cin, line)) {
    Forwarded forwarded = forwardMessage(*client, config, line);
    if (!forwarded.failure.empty()) std::fprintf(stderr, "quillmere-mcp-stdio: %s\n", forwarded.failure.c_str());
    if (forwarded.reply && !writeLine(*forwarded.reply)) return 1;
  }
  return 0;
}
