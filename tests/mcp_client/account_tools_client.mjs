// The TypeScript SDK's streamable-HTTP client against a server that offers the account toolset,
// for tests/test_account_tools_client.py: connects to the MCP endpoint of argv[2] with the key in
// MCP_API_KEY, lists the tools, calls the tool named by argv[3] with the JSON arguments of
// argv[4], and prints one JSON document: the tools as listed and the call's result. Traffic goes
// to the given loopback address only; a hard time-out ends it.

import { Client } from "@modelcontextprotocol/sdk/client/index.js";
import { StreamableHTTPClientTransport } from "@modelcontextprotocol/sdk/client/streamableHttp.js";
import { runWithin } from "./deadline.mjs";

const kHardTimeoutMs = 20000;

async function main() {
  const [endpoint, tool, args] = [process.argv[2], process.argv[3], JSON.parse(process.argv[4] ?? "{}")];
  if (!new URL(endpoint).hostname.startsWith("127.")) throw new Error(`not a loopback address: ${endpoint}`);
  const transport = new StreamableHTTPClientTransport(new URL(endpoint), {
    requestInit: { headers: { Authorization: `Bearer ${process.env.MCP_API_KEY}` } },
  });
  const client = new Client({ name: "quillmere-account-tools-test", version: "0.0.0" });
  await client.connect(transport);
  try {
    const { tools } = await client.listTools();
    const result = await client.callTool({ name: tool, arguments: args });
    console.log(JSON.stringify({ tools, result }));
  } finally {
    await client.close();
  }
}

runWithin(kHardTimeoutMs, main);
