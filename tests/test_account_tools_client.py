"""A real MCP client with the account toolset: the TypeScript SDK's client
(tests/mcp_client/account_tools_client.mjs) lists the tools of a server started with
MCP_TOOLSETS=all and calls basecamp_get_my_assignments against the sample account."""

import json
import os
import subprocess
import unittest

from fake_basecamp import FakeBasecamp, add_sample
from harness import Server

HERE = os.path.dirname(os.path.abspath(__file__))
CLIENT_DIR = os.path.join(HERE, "mcp_client")
KEY = "account-tools-key"


@unittest.skipUnless(os.path.isdir(os.path.join(CLIENT_DIR, "node_modules", "@modelcontextprotocol", "sdk")),
                     "the MCP SDK is not installed in tests/mcp_client (scripts/install-deps installs it)")
class AccountToolsClientTest(unittest.TestCase):
    def test_the_sdk_client_lists_and_calls_an_account_tool(self):
        fb = FakeBasecamp().start()
        self.addCleanup(fb.stop)
        add_sample(fb)
        srv = Server(fake=fb, env={"MCP_API_KEY": KEY, "MCP_TOOLSETS": "all"}).start()
        self.addCleanup(srv.stop)
        self.assertEqual(srv.oauth_flow().status, 200, "the sample account connects")
        done = subprocess.run(["node", "account_tools_client.mjs", f"http://127.0.0.1:{srv.port}/mcp",
                               "basecamp_get_my_assignments", json.dumps({"scope": "overdue"})],
                              cwd=CLIENT_DIR, env={"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "MCP_API_KEY": KEY},
                              capture_output=True, text=True, timeout=60)
        self.assertEqual(done.returncode, 0, done.stderr)
        doc = json.loads(done.stdout)
        names = [t["name"] for t in doc["tools"]]
        self.assertEqual(names[:7], ["basecamp_list_projects", "basecamp_find_project", "basecamp_get_open_todos",
                                     "basecamp_get_overdue_todos", "basecamp_get_recent_messages",
                                     "basecamp_get_recent_activity", "basecamp_project_status"])
        for name in ["basecamp_get_my_assignments", "basecamp_get_account_overdue_todos",
                     "basecamp_get_upcoming_schedule"]:
            self.assertIn(name, names)
        mine = next(t for t in doc["tools"] if t["name"] == "basecamp_get_my_assignments")
        self.assertEqual(mine["annotations"]["readOnlyHint"], True)
        self.assertEqual(mine["inputSchema"]["properties"]["scope"]["enum"][0], "overdue")
        self.assertFalse(doc["result"]["isError"], doc["result"])
        text = doc["result"]["content"][0]["text"]
        # Maya Chen, the sample's connected person, has overdue to-dos in Harbor Launch and elsewhere.
        self.assertRegex(text.splitlines()[0], r"^My overdue assignments — \d+ items$")
        self.assertIn("- Finalize press kit — due ", text)


if __name__ == "__main__":
    unittest.main()
