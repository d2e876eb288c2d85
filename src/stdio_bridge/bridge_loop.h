#pragma once
// The bridge's main loop: reads the host's lines, hands each message to the Forwarder, and
// watches for SIGTERM and SIGINT and for the host's output going away, all from one thread.

#include <chrono>
#include <cstddef>

#include "platform/http_client.h"
#include "stdio_bridge/bridge_config.h"

// A tool call may run long (Basecamp's rate limit, retries); the server's own write time-out is
// 120 s, so the bridge waits a little longer than that for any reply.
inline constexpr auto kReplyTimeout = std::chrono::seconds(150);

// Messages forwarded at once. Hosts rarely have more than a few requests outstanding; the calls
// that take long are tool calls, and those share the server's pace towards Basecamp (50 requests
// per 10 s per account), so more connections would only queue there. 16 lets a few slow calls run
// without holding up the quick ones behind them, for 16 threads that mostly wait.
inline constexpr std::size_t kMaxForwards = 16;

// Blocks SIGTERM and SIGINT in the calling thread, and in the threads it starts later, so that
// runBridge can read them from a descriptor. False when that fails.
bool blockStopSignals();

// Runs until standard input ends and every reply is written (0), standard output goes away (1),
// or SIGTERM or SIGINT arrives: then every forward is cancelled and the process exits at once with
// 128 and the signal's number.
int runBridge(HttpClient& client, const BridgeConfig& config);
