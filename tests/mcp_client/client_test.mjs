// End-to-end test: the official TypeScript MCP SDK client against the real server binary.
//
// Starts quillmere-mcp (QUILLMERE_BIN, default ../../build/quillmere-mcp) on a free loopback
// port with an API key and no token file, connects the SDK's Client through its streamable-HTTP
// transport, and checks the handshake, the tool list, ping, two failing tool calls, refusal of a
// wrong key, and that the client does not keep reopening the GET event stream the server refuses.
// Traffic goes to 127.0.0.1 only; a hard time-out kills the server and fails the test.

import assert from "node:assert/strict";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";

import { Client } from "@modelcontextprotocol/sdk/client/index.js";
import { StreamableHTTPClientTransport } from "@modelcontextprotocol/sdk/client/streamableHttp.js";

import { Server, freePort, serverBin, sleep } from "./server_process.mjs";
import { failAfter } from "./deadline.mjs";

const apiKey = "client-test-key-7f3a";

const kHardTimeoutMs = 15000;
// The SDK's default back-off reopens a dropped GET stream after 1 s and again 1.5 s later, so a
// client that keeps reconnecting shows three GETs within this window; a settled one shows one.
const kGetWindowMs = 2800;
const kMaxGets = 2;

const expectedTools = [
  "basecamp_list_projects",
  "basecamp_find_project",
  "basecamp_get_open_todos",
  "basecamp_get_overdue_todos",
  "basecamp_get_recent_messages",
  "basecamp_get_recent_activity",
  "basecamp_project_status",
];

function makeClient(server, key) {
  const transport = new StreamableHTTPClientTransport(new URL(`${server.origin}/mcp`), {
    requestInit: { headers: { Authorization: `Bearer ${key}` } },
  });
  const client = new Client({ name: "quillmere-client-test", version: "0.0.0" });
  const errors = [];
  client.onerror = (err) => errors.push(err);
  return { client, transport, errors };
}

function textOf(result) {
  assert.ok(Array.isArray(result.content), "tool result has content");
  assert.equal(result.content.length, 1, "exactly one content item");
  assert.equal(result.content[0].type, "text");
  return result.content[0].text;
}

async function checkWrongKey(server) {
  const { client, transport } = makeClient(server, "not-the-key");
  await assert.rejects(client.connect(transport), (err) => {
    assert.equal(err.code, 401, `wrong key: expected a 401 error, got ${err.code}: ${err.message}`);
    return true;
  });
  await client.close();
}

async function checkSession(server, notes) {
  const { client, transport, errors } = makeClient(server, apiKey);
  const getsBefore = server.mcpGets();
  try {
    await client.connect(transport);
    const connectedAt = Date.now();

    assert.deepEqual(client.getServerVersion(), { name: "quillmere-readonly", version: "1.0.0" });
    assert.deepEqual(client.getServerCapabilities(), { tools: { listChanged: false } });
    if ("protocolVersion" in transport) {
      assert.equal(transport.protocolVersion, "2025-11-25", "negotiated protocol version");
    } else {
      notes.push("the SDK does not expose the negotiated protocol version");
    }

    const { tools } = await client.listTools();
    assert.deepEqual(tools.map((t) => t.name), expectedTools);
    for (const tool of tools) {
      assert.equal(tool.annotations?.readOnlyHint, true, `${tool.name} readOnlyHint`);
      assert.equal(tool.annotations?.destructiveHint, false, `${tool.name} destructiveHint`);
      assert.equal(tool.inputSchema?.type, "object", `${tool.name} inputSchema.type`);
      assert.match(tool.description ?? "", /Read-only\.$/, `${tool.name} description`);
    }

    assert.deepEqual(await client.ping(), {});

    const notConnected = await client.callTool({ name: "basecamp_list_projects", arguments: {} });
    assert.equal(notConnected.isError, true, "list projects while not connected is an error");
    assert.equal(textOf(notConnected), "Error: Basecamp is not connected; visit /oauth/start");

    // The SDK does not check a name against the listed tools; the server answers it.
    const unknown = await client.callTool({ name: "nope", arguments: {} });
    assert.equal(unknown.isError, true, "unknown tool is an error");
    assert.equal(textOf(unknown), 'Error: unknown tool "nope"');

    // Let the window pass, then a moment for the last request's log line to be written.
    await sleep(Math.max(0, connectedAt + kGetWindowMs - Date.now()));
    await sleep(100);
    const gets = server.mcpGets() - getsBefore;
    notes.push(`GET /mcp requests by the SDK within ${kGetWindowMs} ms of connecting: ${gets}`);
    assert.ok(gets <= kMaxGets, `the client reopened the GET stream ${gets} times:\n${server.logText}`);

    assert.deepEqual(errors.map((e) => e.message), [], "the transport reported no errors");
  } finally {
    await client.close();
  }
}

// What the SDK's GET met: the server refuses an event stream with 405 and Allow: POST.
async function checkEventStreamRefused(server) {
  const reply = await fetch(`${server.origin}/mcp`, {
    headers: { Authorization: `Bearer ${apiKey}`, Accept: "text/event-stream" },
    signal: AbortSignal.timeout(2000),
  });
  await reply.arrayBuffer();
  assert.equal(reply.status, 405, "GET /mcp asking for an event stream");
  assert.equal(reply.headers.get("allow"), "POST");
}

async function main() {
  const workdir = fs.mkdtempSync(path.join(os.tmpdir(), "quillmere-mcp-client-"));
  let server = null;
  const hardTimeout = failAfter(kHardTimeoutMs, () => server);
  process.on("exit", () => server?.kill());

  const notes = [];
  try {
    assert.ok(fs.existsSync(serverBin), `server binary not found: ${serverBin}`);
    server = new Server(await freePort(), workdir, apiKey);
    await server.waitHealthy();
    await checkWrongKey(server);
    await checkSession(server, notes);
    await checkEventStreamRefused(server);
    for (const note of notes) console.log(`note: ${note}`);
    console.log("PASS: MCP SDK client end-to-end test");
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
