// The server binary as the client tests run it: quillmere-mcp (QUILLMERE_BIN, default
// ../../build/quillmere-mcp) on a free loopback port with the given API key and no token file,
// its stderr log collected line by line.

import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import net from "node:net";
import path from "node:path";
import { fileURLToPath } from "node:url";

const here = path.dirname(fileURLToPath(import.meta.url));
export const serverBin = process.env.QUILLMERE_BIN || path.resolve(here, "../../build/quillmere-mcp");
const kHealthTimeoutMs = 5000;

// Variables a sanitizer build may need; nothing else of this process's environment (proxy
// settings included) reaches the server.
const kPassedOn = ["ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS", "TSAN_OPTIONS"];

export const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

export function freePort() {
  return new Promise((resolve, reject) => {
    const probe = net.createServer();
    probe.once("error", reject);
    probe.listen(0, "127.0.0.1", () => {
      const { port } = probe.address();
      probe.close(() => resolve(port));
    });
  });
}

// One server process with its stderr log collected line by line.
export class Server {
  constructor(port, workdir, apiKey) {
    this.port = port;
    this.logText = "";
    this.exited = null;
    const env = { PATH: "/usr/bin:/bin", HOME: workdir, LANG: "C.UTF-8" };
    for (const name of kPassedOn) {
      if (process.env[name] !== undefined) env[name] = process.env[name];
    }
    Object.assign(env, {
      PORT: String(port),
      MCP_API_KEY: apiKey,
      TOKEN_FILE: path.join(workdir, "token.json"),
    });
    this.child = spawn(serverBin, [], { cwd: workdir, env, stdio: ["ignore", "ignore", "pipe"] });
    this.child.stderr.setEncoding("utf8");
    this.child.stderr.on("data", (chunk) => {
      this.logText += chunk;
    });
    this.child.on("error", (err) => {
      this.exited = `spawn failed: ${err.message}`;
    });
    this.child.on("exit", (code, signal) => {
      this.exited = `exited with ${signal ?? code}`;
    });
  }

  get origin() {
    return `http://127.0.0.1:${this.port}`;
  }

  // Complete log lines, without the date-time prefix.
  messages() {
    return this.logText
      .split("\n")
      .slice(0, -1)
      .map((line) => line.replace(/^\d{4}\/\d{2}\/\d{2} \d{2}:\d{2}:\d{2} /, ""));
  }

  mcpGets() {
    return this.messages().filter((m) => /^GET \/mcp \S+$/.test(m)).length;
  }

  async waitHealthy() {
    const deadline = Date.now() + kHealthTimeoutMs;
    let lastError = "no attempt";
    while (Date.now() < deadline) {
      if (this.exited) throw new Error(`server ${this.exited}; log:\n${this.logText}`);
      try {
        const reply = await fetch(`${this.origin}/health`, { signal: AbortSignal.timeout(1000) });
        if (reply.status === 200) {
          const doc = await reply.json();
          assert.equal(doc.ok, true);
          assert.equal(doc.connected, false, "no token file: not connected");
          return;
        }
        lastError = `status ${reply.status}`;
      } catch (err) {
        lastError = err.message;
      }
      await sleep(50);
    }
    throw new Error(`server not healthy within ${kHealthTimeoutMs} ms (${lastError}); log:\n${this.logText}`);
  }

  kill() {
    if (this.exited === null && this.child.pid !== undefined) this.child.kill("SIGKILL");
  }
}

