// The TypeScript SDK's stdio client transport through quillmere-mcp-stdio, for
// tests/test_stdio_bridge.py: starts the bridge (QUILLMERE_STDIO_BIN) as a host would, with
// QUILLMERE_MCP_URL and MCP_API_KEY in its environment, connects, lists the tools, calls the tool
// named by argv[2] with the JSON arguments of argv[3], and prints one JSON document: the server's
// name, the tool names and the call's result. A hard time-out ends it.

import { Client } from "@modelcontextprotocol/sdk/client/index.js";
import { StdioClientTransport } from "@modelcontextprotocol/sdk/client/stdio.js";

const kHardTimeoutMs = 20000;

async function main() {
  const [tool, args] = [process.argv[2], JSON.parse(process.argv[3] ?? "{}")];
  const env = { PATH: "/usr/bin:/bin" };
  for (const name of ["QUILLMERE_MCP_URL", "MCP_API_KEY", "ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"]) {
    if (process.env[name] !== undefined) env[name] = process.env[name];
  }
  const transport = new StdioClientTransport({ command: process.env.QUILLMERE_STDIO_BIN, env, stderr: "inherit" });
  const client = new Client({ name: "quillmere-stdio-bridge-test", version: "0.0.0" });
  await client.connect(transport);
  try {
    const { tools } = await client.listTools();
    const result = await client.callTool({ name: tool, arguments: args });
    console.log(JSON.stringify({ server: client.getServerVersion(), tools: tools.map((t) => t.name), result }));
  } finally {
    await client.close();
  }
}

const timer = setTimeout(() => {
  console.error(`FAIL: no result within ${kHardTimeoutMs} ms`);
  process.exit(1);
}, kHardTimeoutMs);
main()
  .catch((err) => {
    console.error("FAIL:", err?.stack ?? err);
    process.exitCode = 1;
  })
  .finally(() => clearTimeout(timer));
