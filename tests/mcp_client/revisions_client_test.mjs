// End-to-end test: MCP clients of every revision the server speaks against the real binary.
//
// The TypeScript SDK 1.12.3 asks for 2025-03-26 and 1.32.2 for 2025-11-25; the v2 client 2.5.0
// speaks 2025-11-25 in its default (legacy) mode and, with versionNegotiation { mode: "auto" },
// probes server/discover and stays on the stateless 2026-07-28 revision. Each connects, lists the
// tools and calls one (Basecamp is not connected, so the call's result is that error). Every
// request a client makes is recorded through the global fetch, so the test sees which
// methods went out and with what revision. Traffic goes to 127.0.0.1 only; a hard time-out kills
// the server and fails the test.

import assert from "node:assert/strict";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";

import { Client as ClientV2, StreamableHTTPClientTransport as TransportV2 } from "@modelcontextprotocol/client";
import { Client as Client132 } from "@modelcontextprotocol/sdk/client/index.js";
import { StreamableHTTPClientTransport as Transport132 } from "@modelcontextprotocol/sdk/client/streamableHttp.js";
import { Client as Client112 } from "sdk-1-12/client/index.js";
import { StreamableHTTPClientTransport as Transport112 } from "sdk-1-12/client/streamableHttp.js";

import { Server, freePort, serverBin } from "./server_process.mjs";
import { failAfter } from "./deadline.mjs";

const apiKey = "revisions-test-key-41c9";
const kHardTimeoutMs = 30000;
const kNotConnected = "Error: Basecamp is not connected; visit /oauth/start";

const plainFetch = globalThis.fetch;

// A fetch that notes each POST's JSON-RPC method and the revision it was sent under. It stands in
// for the global one while a client runs, as SDK 1.12 takes no fetch of its own.
function recordingFetch(sent) {
  return async (url, init) => {
    if (init?.method === "POST" && typeof init.body === "string") {
      const headers = new Headers(init.headers);
      const message = JSON.parse(init.body);
      sent.push({
        method: message.method ?? "(response)",
        header: headers.get("mcp-protocol-version"),
        meta: message.params?._meta?.["io.modelcontextprotocol/protocolVersion"] ?? null,
      });
    }
    return plainFetch(url, init);
  };
}

const clients = [
  {
    name: "SDK 1.12.3",
    asks: "2025-03-26",
    make: (url) => ({
      client: new Client112({ name: "quillmere-revisions-test", version: "0.0.0" }),
      transport: new Transport112(url, { requestInit: { headers: { Authorization: `Bearer ${apiKey}` } } }),
    }),
  },
  {
    name: "SDK 1.32.2",
    asks: "2025-11-25",
    make: (url) => ({
      client: new Client132({ name: "quillmere-revisions-test", version: "0.0.0" }),
      transport: new Transport132(url, { requestInit: { headers: { Authorization: `Bearer ${apiKey}` } } }),
    }),
  },
  {
    name: "v2 client 2.5.0, legacy mode",
    asks: "2025-11-25",
    make: (url) => ({
      client: new ClientV2({ name: "quillmere-revisions-test", version: "0.0.0" }),
      transport: new TransportV2(url, { requestInit: { headers: { Authorization: `Bearer ${apiKey}` } } }),
    }),
  },
  {
    name: "v2 client 2.5.0, auto mode",
    stateless: true,
    make: (url) => ({
      client: new ClientV2({ name: "quillmere-revisions-test", version: "0.0.0" }, { versionNegotiation: { mode: "auto" } }),
      transport: new TransportV2(url, { requestInit: { headers: { Authorization: `Bearer ${apiKey}` } } }),
    }),
  },
];

function onlyText(result) {
  assert.equal(result.content?.length, 1, "exactly one content item");
  assert.equal(result.content[0].type, "text");
  return result.content[0].text;
}

// What each client sent: a legacy one initializes with its revision and names it on the requests
// after; the stateless one begins with server/discover and never initializes.
function checkSent(entry, sent) {
  const methods = sent.map((s) => s.method);
  if (entry.stateless) {
    assert.equal(methods[0], "server/discover", `first request: ${methods}`);
    assert.ok(!methods.includes("initialize"), `no initialize: ${methods}`);
    for (const s of sent.filter((m) => !m.method.startsWith("notifications/"))) {
      assert.deepEqual([s.header, s.meta], ["2026-07-28", "2026-07-28"], `${s.method} names the revision`);
    }
    return;
  }
  assert.equal(methods[0], "initialize", `first request: ${methods}`);
  for (const s of sent.filter((m) => m.method.startsWith("tools/"))) {
    const expected = entry.asks === "2025-03-26" ? [null, entry.asks] : [entry.asks];
    assert.ok(expected.includes(s.header), `${s.method} sent under ${s.header}`);
  }
}

async function checkClient(server, entry) {
  const sent = [];
  const { client, transport } = entry.make(new URL(`${server.origin}/mcp`));
  globalThis.fetch = recordingFetch(sent);
  try {
    await client.connect(transport);
    assert.deepEqual(client.getServerVersion(), { name: "quillmere-readonly", version: "1.0.0" });
    if (entry.stateless) assert.equal(client.getNegotiatedProtocolVersion(), "2026-07-28");
    else if (client.getNegotiatedProtocolVersion) assert.equal(client.getNegotiatedProtocolVersion(), entry.asks);
    const { tools } = await client.listTools();
    assert.equal(tools.length, 7, "seven tools");
    assert.equal(tools[0].name, "basecamp_list_projects");
    const result = await client.callTool({ name: "basecamp_list_projects", arguments: {} });
    assert.equal(result.isError, true);
    assert.equal(onlyText(result), kNotConnected);
    checkSent(entry, sent);
  } finally {
    await client.close();
    globalThis.fetch = plainFetch;
  }
}

async function main() {
  const workdir = fs.mkdtempSync(path.join(os.tmpdir(), "quillmere-mcp-revisions-"));
  let server = null;
  const hardTimeout = failAfter(kHardTimeoutMs, () => server);
  process.on("exit", () => server?.kill());
  try {
    assert.ok(fs.existsSync(serverBin), `server binary not found: ${serverBin}`);
    server = new Server(await freePort(), workdir, apiKey);
    await server.waitHealthy();
    for (const entry of clients) {
      try {
        await checkClient(server, entry);
      } catch (err) {
        err.message = `${entry.name}: ${err.message}`;
        throw err;
      }
      console.log(`ok: ${entry.name}`);
    }
    console.log("PASS: MCP clients of every revision");
  } finally {
    clearTimeout(hardTimeout);
    server?.kill();
    fs.rmSync(workdir, { recursive: true, force: true });
  }
}

main().catch((err) => {
  console.error("FAIL:", err?.stack ?? err);
  process.exitCode = 1;
});
