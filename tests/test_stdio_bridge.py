"""quillmere-mcp-stdio, the bridge for hosts that start MCP servers as programs: the TypeScript
SDK's stdio client through it against a connected server, its lines in and out, and how it
behaves with a server that is stopped, one that does not answer, and one that answers badly."""

import http.server
import json
import os
import queue
import select
import signal
import socket
import subprocess
import threading
import unittest

from fake_basecamp import FakeBasecamp, add_sample
from harness import Server, free_port

HERE = os.path.dirname(os.path.abspath(__file__))
BRIDGE = os.environ.get("QUILLMERE_STDIO_BIN") or os.path.join(HERE, "..", "build", "quillmere-mcp-stdio")
KEY = "bridge-key"
TOOLS = ["basecamp_list_projects", "basecamp_find_project", "basecamp_get_open_todos",
         "basecamp_get_overdue_todos", "basecamp_get_recent_messages", "basecamp_get_recent_activity",
         "basecamp_project_status"]
_PASSED_ON = ("ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS", "TSAN_OPTIONS")
WAIT = 30  # seconds; a bound on every wait, never a measure


def bridge_env(url, key):
    env = {k: os.environ[k] for k in _PASSED_ON if k in os.environ}
    env.update({"PATH": "/usr/bin:/bin", "QUILLMERE_MCP_URL": url})
    if key is not None:
        env["MCP_API_KEY"] = key
    return env


def message(method, id=None, **params):
    msg = {"jsonrpc": "2.0", "method": method}
    if id is not None:
        msg["id"] = id
    if params:
        msg["params"] = params
    return json.dumps(msg)


class BridgeTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.fb = FakeBasecamp().start()
        add_sample(cls.fb)
        cls.srv = Server(fake=cls.fb, env={"MCP_API_KEY": KEY}).start()
        if cls.srv.oauth_flow().status != 200:
            raise AssertionError("the sample account did not connect")
        cls.url = f"http://127.0.0.1:{cls.srv.port}/mcp"

    @classmethod
    def tearDownClass(cls):
        cls.srv.stop()
        cls.fb.stop()

    def bridge(self, lines, url=None, key=KEY):
        done = subprocess.run([BRIDGE], input="".join(l + "\n" for l in lines), capture_output=True, text=True,
                              env=bridge_env(url or self.url, key), timeout=30)
        self.assertEqual(done.returncode, 0, done.stderr)
        return [json.loads(l) for l in done.stdout.splitlines()], done.stderr

    def test_sdk_stdio_clients_list_tools_and_call_one(self):
        # The SDK 1.32.2 initializes (and does not say with which revision); the v2 client in its
        # auto mode probes server/discover and stays on the stateless revision.
        for mode, revision in [("legacy", None), ("stateless", "2026-07-28")]:
            with self.subTest(mode):
                env = dict(os.environ, QUILLMERE_STDIO_BIN=BRIDGE, **bridge_env(self.url, KEY))
                done = subprocess.run(["node", "stdio_bridge_client.mjs", "basecamp_get_overdue_todos",
                                       json.dumps({"project_id": self.harbor_id()}), mode],
                                      cwd=os.path.join(HERE, "mcp_client"), env=env, capture_output=True, text=True,
                                      timeout=60)
                self.assertEqual(done.returncode, 0, done.stderr)
                doc = json.loads(done.stdout)
                self.assertEqual(doc["server"], {"name": "quillmere-readonly", "version": "1.0.0"})
                self.assertEqual(doc["revision"], revision)
                self.assertEqual(doc["tools"], TOOLS)
                self.assertFalse(doc["result"]["isError"])
                text = doc["result"]["content"][0]["text"]
                self.assertTrue(text.startswith("Harbor Launch — 2 overdue to-dos\n- Finalize press kit"), text)

    def harbor_id(self):
        text, _ = self.srv.call_tool("basecamp_find_project", {"query": "Harbor"}, key=KEY)
        return int(text.split("[ID ", 1)[1].split("]", 1)[0])

    def test_one_line_per_request_and_nothing_for_notifications(self):
        replies, stderr = self.bridge([message("initialize", id=1), message("notifications/initialized"), "",
                                       message("ping", id="two"), message("tools/list", id=3)])
        by_id = {r["id"]: r for r in replies}
        self.assertEqual(len(replies), 3)
        self.assertEqual(by_id[1]["result"]["protocolVersion"], "2025-11-25")
        self.assertEqual(by_id["two"]["result"], {})
        self.assertEqual([t["name"] for t in by_id[3]["result"]["tools"]], TOOLS)
        self.assertEqual(stderr, "")

    def test_a_stateless_sequence_written_by_hand_passes_through(self):
        # The 2026-07-28 revision on stdio: no initialize; each request names the revision and the
        # client's capabilities in params._meta, and the bridge adds the headers that repeat them.
        meta = {"io.modelcontextprotocol/protocolVersion": "2026-07-28",
                "io.modelcontextprotocol/clientCapabilities": {},
                "io.modelcontextprotocol/clientInfo": {"name": "hand-written", "version": "0"}}
        harbor = self.harbor_id()
        replies, stderr = self.bridge([
            message("server/discover", id=1, _meta=meta),
            message("tools/list", id=2, _meta=meta),
            message("tools/call", id=3, name="basecamp_get_overdue_todos", arguments={"project_id": harbor},
                    _meta=meta),
            message("ping", id=4, _meta=meta),
        ])
        by_id = {r["id"]: r for r in replies}
        self.assertEqual(by_id[1]["result"]["supportedVersions"][0], "2026-07-28")
        self.assertEqual(by_id[1]["result"]["resultType"], "complete")
        self.assertEqual([t["name"] for t in by_id[2]["result"]["tools"]], TOOLS)
        self.assertEqual(by_id[2]["result"]["cacheScope"], "public")
        self.assertFalse(by_id[3]["result"]["isError"])
        self.assertTrue(by_id[3]["result"]["content"][0]["text"].startswith("Harbor Launch — 2 overdue to-dos"))
        # The server's own error reply, sent with 404, reaches the host as it is.
        self.assertEqual(by_id[4]["error"], {"code": -32601, "message": "method not found", "data": "ping"})
        self.assertEqual(stderr, "")

    def test_a_numeric_id_comes_back_as_it_was_written(self):
        done = subprocess.run([BRIDGE], input=b'{"jsonrpc":"2.0","id":9007199254740993,"method":"ping"}\n',
                              capture_output=True, env=bridge_env(self.url, KEY), timeout=WAIT)
        self.assertEqual(done.stdout, b'{"jsonrpc":"2.0","id":9007199254740993,"result":{}}\n')

    def test_server_errors_pass_through_as_replies(self):
        replies, _ = self.bridge(["{not json", message("Ping", id=5)])
        parse_error = [r for r in replies if "id" not in r]
        self.assertEqual([r["error"]["code"] for r in parse_error], [-32700])
        self.assertIn({"jsonrpc": "2.0", "id": 5, "error": {"code": -32601, "message": "method not found",
                                                            "data": "Ping"}}, replies)

    def test_a_wrong_key_becomes_an_error_reply_for_requests_only(self):
        replies, stderr = self.bridge([message("notifications/initialized"), message("tools/list", id=9)],
                                      key="not-the-key")
        self.assertEqual(len(replies), 1, replies)
        self.assertEqual((replies[0]["id"], replies[0]["error"]["code"]), (9, -32000))
        expected = f"POST {self.url}: HTTP 401 Unauthorized (the key in MCP_API_KEY is missing or wrong)"
        self.assertTrue(replies[0]["error"]["message"].startswith(expected), replies[0])
        self.assertEqual(stderr.count("HTTP 401 Unauthorized"), 2, stderr)

    def test_no_key_is_refused_too(self):
        replies, _ = self.bridge([message("ping", id=1)], key=None)
        self.assertIn("HTTP 401", replies[0]["error"]["message"])

    def test_a_server_that_is_not_running_gives_one_error_reply_per_request(self):
        url = f"http://127.0.0.1:{free_port()}/mcp"
        deep = '{"id":33,"method":"ping","params":' + "[" * 33 + "]" * 33 + "}"
        lines = [message("ping", id=1).encode(), message("notifications/initialized").encode(),
                 b'{"id":"bad utf-8","method":"p\xff\xfe"}', deep.encode(), b"\xff not json", b"[" * 40,
                 b'{"id":"\\ud800","method":"ping"}', message("tools/list", id=2).encode()]
        done = subprocess.run([BRIDGE], input=b"".join(l + b"\n" for l in lines), capture_output=True,
                              env=bridge_env(url, KEY), timeout=WAIT)
        self.assertEqual(done.returncode, 0, done.stderr)
        replies = [json.loads(l) for l in done.stdout.splitlines()]
        self.assertEqual(sorted(json.dumps(r["id"]) for r in replies),
                         sorted(json.dumps(i) for i in [1, "bad utf-8", 33, None, None, "\ufffd", 2]))
        for r in replies:
            self.assertEqual(r["error"]["code"], -32000)
            self.assertIn(url, r["error"]["message"])
        self.assertEqual(done.stderr.count(b"quillmere-mcp-stdio: "), 8, done.stderr)

    def test_help(self):
        done = subprocess.run([BRIDGE, "--help"], capture_output=True, text=True, timeout=10,
                              env=bridge_env(self.url, KEY))
        self.assertEqual(done.returncode, 0)
        self.assertIn("QUILLMERE_MCP_URL", done.stdout)
        self.assertIn("MCP_TOOLSETS", done.stdout)


class FakeEndpoint:
    """An MCP endpoint on 127.0.0.1 that answers by the message's method: "slow" is held until
    released (or until the client closes the connection, which is noted), "empty" gets a 200 with
    no body, "fail" a 500 whose body repeats the request's target and holds control bytes; a
    message without an id gets 202, any other an empty result with the id."""

    def __init__(self):
        self.arrived = queue.Queue()  # ids of the messages received, in order
        self.closed = queue.Queue()   # ids of held messages whose connection the client closed
        self._released = {}
        self._lock = threading.Lock()
        endpoint = self

        class Handler(http.server.BaseHTTPRequestHandler):
            def do_POST(self):
                body = self.rfile.read(int(self.headers.get("Content-Length", 0)))
                msg = json.loads(body)
                endpoint.arrived.put(msg.get("id"))
                if "id" not in msg:
                    return self.answer(202, b"")
                method = msg.get("method")
                if method == "slow" and not endpoint.hold(self.connection, msg["id"]):
                    return
                if method == "empty":
                    return self.answer(200, b"")
                if method == "fail":
                    return self.answer(500, b"no route for " + self.path.encode() + b" \x1b[31mred\x07")
                reply = {"jsonrpc": "2.0", "id": msg["id"], "result": {"method": method}}
                self.answer(200, json.dumps(reply).encode())

            def answer(self, status, body):
                self.send_response(status)
                self.send_header("Content-Type", "application/json")
                self.send_header("Content-Length", str(len(body)))
                self.end_headers()
                self.wfile.write(body)

            def log_message(self, *args):
                pass

        self.httpd = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        self.httpd.daemon_threads = True
        self.url = f"http://127.0.0.1:{self.httpd.server_address[1]}/mcp"
        threading.Thread(target=self.httpd.serve_forever, daemon=True).start()

    def hold(self, connection, id):
        """Waits (bounded) until `id` is released: True; or the client closes first: False."""
        with self._lock:
            event = self._released.setdefault(json.dumps(id), threading.Event())
        for _ in range(WAIT * 20):
            if event.wait(0.05):
                return True
            readable, _, _ = select.select([connection], [], [], 0)
            if readable and connection.recv(1, socket.MSG_PEEK) == b"":
                self.closed.put(id)
                return False
        return False

    def release(self, id):
        with self._lock:
            self._released.setdefault(json.dumps(id), threading.Event()).set()

    def stop(self):
        self.httpd.shutdown()
        self.httpd.server_close()


class BridgeWithFakeEndpointTest(unittest.TestCase):
    def setUp(self):
        self.fake = FakeEndpoint()
        self.addCleanup(self.fake.stop)

    def start(self, url=None, key=KEY):
        proc = subprocess.Popen([BRIDGE], stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                env=bridge_env(url or self.fake.url, key))
        self.addCleanup(lambda: proc.poll() is None and proc.kill())
        return proc

    def send(self, proc, *lines):
        proc.stdin.write(b"".join(l.encode() + b"\n" for l in lines))
        proc.stdin.flush()

    def end_input(self, proc):
        proc.stdin.close()
        proc.stdin = None  # so that communicate() leaves it alone

    def arrived(self, id):
        self.assertEqual(self.fake.arrived.get(timeout=WAIT), id)

    def test_a_later_line_is_answered_while_a_call_hangs_and_a_cancellation_aborts_it(self):
        proc = self.start()
        self.send(proc, message("slow", id=1))
        self.arrived(1)
        self.send(proc, message("ping", id=2))
        self.arrived(2)
        self.assertEqual(json.loads(proc.stdout.readline())["id"], 2)
        self.send(proc, json.dumps({"jsonrpc": "2.0", "method": "notifications/cancelled",
                                    "params": {"requestId": 1, "reason": "user"}}))
        self.assertEqual(self.fake.closed.get(timeout=WAIT), 1)
        out, err = proc.communicate(timeout=WAIT)
        self.assertEqual(proc.returncode, 0, err)
        self.assertEqual(out, b"", "a cancelled request gets no reply")

    def test_at_the_end_of_input_the_replies_under_way_are_still_written(self):
        proc = self.start()
        self.send(proc, message("slow", id=1), message("slow", id="b"))
        self.end_input(proc)
        self.assertEqual({self.fake.arrived.get(timeout=WAIT) for _ in range(2)}, {1, "b"})
        self.fake.release(1)
        self.fake.release("b")
        out, err = proc.communicate(timeout=WAIT)
        self.assertEqual(proc.returncode, 0, err)
        self.assertEqual(sorted(json.dumps(json.loads(l)["id"]) for l in out.splitlines()), ["\"b\"", "1"])

    def test_sigterm_cancels_what_is_under_way_and_exits(self):
        for stop in [signal.SIGTERM, signal.SIGINT]:
            with self.subTest(stop=stop):
                proc = self.start()
                self.send(proc, message("slow", id=7))
                self.arrived(7)
                proc.send_signal(stop)
                out, _ = proc.communicate(timeout=WAIT)
                self.assertEqual(proc.returncode, 128 + stop)
                self.assertEqual(out, b"")
                self.assertEqual(self.fake.closed.get(timeout=WAIT), 7)

    def test_a_message_longer_than_the_server_reads_is_refused_with_its_id(self):
        proc = self.start()
        big = json.dumps({"jsonrpc": "2.0", "id": 9007199254740993, "method": "tools/call",
                          "params": {"name": "x", "arguments": {"pad": "y" * (3 * 1024 * 1024)}}})
        self.send(proc, big, message("ping", id=2))
        self.end_input(proc)
        out, err = proc.communicate(timeout=WAIT)
        replies = {json.loads(l)["id"]: json.loads(l) for l in out.splitlines()}
        self.assertEqual(set(replies), {9007199254740993, 2})
        self.assertIn(b'"id":9007199254740993,"error"', out)
        self.assertIn("more than the 2097152 bytes the server reads", replies[9007199254740993]["error"]["message"])
        self.assertEqual(self.fake.arrived.get(timeout=WAIT), 2)
        self.assertTrue(self.fake.arrived.empty(), "the long message was never sent")

    def test_an_empty_answer_to_a_request_is_an_error_reply(self):
        out, err = self.start().communicate(message("empty", id="e").encode() + b"\n", timeout=WAIT)
        reply = json.loads(out)
        self.assertEqual((reply["id"], reply["error"]["code"]), ("e", -32000))
        self.assertIn("empty body", reply["error"]["message"])

    def test_the_key_never_shows_and_control_bytes_are_escaped(self):
        secrets = ["url-secret-1", "env-secret-2"]
        stopped = f"http://127.0.0.1:{free_port()}/mcp?key={secrets[0]}"
        for url in [self.fake.url + "?key=" + secrets[0], stopped]:
            with self.subTest(url=url):
                proc = self.start(url=url, key=secrets[1])
                lines = [message("fail", id=1), message("fail"), message("empty", id=2)]
                out, err = proc.communicate("".join(l + "\n" for l in lines).encode(), timeout=WAIT)
                self.assertEqual(len(out.splitlines()), 2)
                for secret in secrets:
                    self.assertNotIn(secret.encode(), out + err)
                self.assertIn(b"?key=***", out)
                self.assertNotIn(b"\x1b", err)
                self.assertNotIn(b"\x07", err)
                if url != stopped:
                    self.assertIn(b"\\x1b[31mred\\a", err)


if __name__ == "__main__":
    unittest.main()
