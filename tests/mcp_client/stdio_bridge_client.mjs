// An MCP SDK's stdio client transport through quillmere-mcp-stdio, for tests/test_stdio_bridge.py:
// starts the bridge (QUILLMERE_STDIO_BIN) as a host would, with QUILLMERE_MCP_URL and MCP_API_KEY
// in its environment, connects, lists the tools, calls the tool named by argv[2] with the JSON
// arguments of argv[3], and prints one JSON document: the server's name, the protocol revision
// the client settled on, the tool names and the call's result. With argv[4] "stateless" the client
// is the v2 client negotiating its revision (it probes server/discover first); otherwise it is the
// TypeScript SDK 1.32.2, which initializes. A hard time-out ends it.

import { Client as ClientV2 } from "@modelcontextprotocol/client";
import { StdioClientTransport as StdioV2 } from "@modelcontextprotocol/client/stdio";
import { Client } from "@modelcontextprotocol/sdk/client/index.js";
import { StdioClientTransport } from "@modelcontextprotocol/sdk/client/stdio.js";
import { runWithin } from "./deadline.mjs";

const kHardTimeoutMs = 20000;

function makeClient(stateless, env) {
  const params = { command: process.env.QUILLMERE_STDIO_BIN, env, stderr: "inherit" };
  const info = { name: "quillmere-stdio-bridge-test", version: "0.0.0" };
  if (stateless) {
    return { client: new ClientV2(info, { versionNegotiation: { mode: "auto" } }), transport: new StdioV2(params) };
  }
  return { client: new Client(info), transport: new StdioClientTransport(params) };
}

async function main() {
  const [tool, args, mode] = [process.argv[2], JSON.parse(process.argv[3] ?? "{}"), process.argv[4]];
  const env = { PATH: "/usr/bin:/bin" };
  for (const name of ["QUILLMERE_MCP_URL", "MCP_API_KEY", "ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"]) {
    if (process.env[name] !== undefined) env[name] = process.env[name];
  }
  const { client, transport } = makeClient(mode === "stateless", env);
  await client.connect(transport);
  try {
    const { tools } = await client.listTools();
    const result = await client.callTool({ name: tool, arguments: args });
    const revision = client.getNegotiatedProtocolVersion?.() ?? null;
    console.log(JSON.stringify({ server: client.getServerVersion(), revision, tools: tools.map((t) => t.name), result }));
  } finally {
    await client.close();
  }
}

runWithin(kHardTimeoutMs, main);
