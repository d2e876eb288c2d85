"""quillmere-mcp-stdio, the bridge for hosts that start MCP servers as programs: the TypeScript
SDK's stdio client through it against a connected server, and its lines in and out."""

import json
import os
import subprocess
import unittest

from fake_basecamp import FakeBasecamp, add_sample
from harness import Server, free_port

HERE = os.path.dirname(os.path.abspath(__file__))
BRIDGE = os.environ.get("QUILLMERE_STDIO_BIN") or os.path.join(HERE, "..", "build", "quillmere-mcp-stdio")
KEY = "bridge-key"
TOOLS = ["basecamp_list_projects", "basecamp_find_project", "basecamp_get_open_todos",
         "basecamp_get_overdue_todos", "basecamp_get_recent_messages", "basecamp_get_recent_activity",
         "basecamp_project_status"]
_PASSED_ON = ("ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS")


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

    def test_sdk_stdio_client_lists_tools_and_calls_one(self):
        env = dict(os.environ, QUILLMERE_STDIO_BIN=BRIDGE, **bridge_env(self.url, KEY))
        done = subprocess.run(["node", "stdio_bridge_client.mjs", "basecamp_get_overdue_todos",
                               json.dumps({"project_id": self.harbor_id()})],
                              cwd=os.path.join(HERE, "mcp_client"), env=env, capture_output=True, text=True,
                              timeout=60)
        self.assertEqual(done.returncode, 0, done.stderr)
        doc = json.loads(done.stdout)
        self.assertEqual(doc["server"], {"name": "quillmere-readonly", "version": "1.0.0"})
        self.assertEqual(doc["tools"], TOOLS)
        self.assertFalse(doc["result"]["isError"])
        text = doc["result"]["content"][0]["text"]
        self.assertTrue(text.startswith("Harbor Launch — 2 overdue to-dos\n- Finalize press kit"), text)

    def harbor_id(self):
        text, _ = self.srv.call_tool("basecamp_find_project", {"query": "Harbor"}, key=KEY)
        return int(text.split("[ID ", 1)[1].split("]", 1)[0])

    def test_replies_in_order_one_line_each_and_nothing_for_notifications(self):
        replies, stderr = self.bridge([message("initialize", id=1), message("notifications/initialized"), "",
                                       message("ping", id="two"), message("tools/list", id=3)])
        self.assertEqual([r["id"] for r in replies], [1, "two", 3])
        self.assertEqual(replies[0]["result"]["protocolVersion"], "2025-06-18")
        self.assertEqual(replies[1]["result"], {})
        self.assertEqual([t["name"] for t in replies[2]["result"]["tools"]], TOOLS)
        self.assertEqual(stderr, "")

    def test_server_errors_pass_through_as_replies(self):
        replies, _ = self.bridge(["{not json", message("Ping", id=5)])
        self.assertEqual(replies[0]["error"]["code"], -32700)
        self.assertEqual((replies[1]["id"], replies[1]["error"]["code"]), (5, -32601))

    def test_a_wrong_key_becomes_an_error_reply_for_requests_only(self):
        replies, stderr = self.bridge([message("notifications/initialized"), message("tools/list", id=9)],
                                      key="wrong")
        self.assertEqual(len(replies), 1, replies)
        self.assertEqual((replies[0]["id"], replies[0]["error"]["code"]), (9, -32000))
        expected = f"POST {self.url}: HTTP 401 Unauthorized (the key in MCP_API_KEY is missing or wrong)"
        self.assertTrue(replies[0]["error"]["message"].startswith(expected), replies[0])
        self.assertEqual(stderr.count("HTTP 401 Unauthorized"), 2, stderr)

    def test_no_key_is_refused_too(self):
        replies, _ = self.bridge([message("ping", id=1)], key=None)
        self.assertIn("HTTP 401", replies[0]["error"]["message"])

    def test_a_server_that_is_not_running_gives_error_replies(self):
        url = f"http://127.0.0.1:{free_port()}/mcp"
        replies, stderr = self.bridge([message("ping", id=1), message("notifications/initialized"),
                                       message("tools/list", id=2)], url=url)
        self.assertEqual([r["id"] for r in replies], [1, 2])
        for r in replies:
            self.assertEqual(r["error"]["code"], -32000)
            self.assertIn(url, r["error"]["message"])
        self.assertEqual(stderr.count("quillmere-mcp-stdio: "), 3, stderr)

    def test_help(self):
        done = subprocess.run([BRIDGE, "--help"], capture_output=True, text=True, timeout=10,
                              env=bridge_env(self.url, KEY))
        self.assertEqual(done.returncode, 0)
        self.assertIn("QUILLMERE_MCP_URL", done.stdout)


if __name__ == "__main__":
    unittest.main()
