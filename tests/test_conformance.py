"""The MCP conformance suite's server scenarios that fit a tools-only server without sessions,
run by the pinned @modelcontextprotocol/conformance (tests/mcp_client) against the real binary."""

import glob
import json
import os
import subprocess
import tempfile
import unittest

from harness import Server

HERE = os.path.dirname(os.path.abspath(__file__))
CLI = os.path.join(HERE, "mcp_client", "node_modules", "@modelcontextprotocol", "conformance", "dist", "index.js")
SCENARIOS = ["server-initialize", "ping", "tools-list", "dns-rebinding-protection"]


class ConformanceTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        if not os.path.exists(CLI):
            raise AssertionError(f"{CLI} is missing: run scripts/install-deps")
        # The suite sends no key of its own, so the server admits every caller.
        cls.srv = Server(env={"MCP_API_KEY": ""}).start()

    @classmethod
    def tearDownClass(cls):
        cls.srv.stop()

    def test_scenarios(self):
        for scenario in SCENARIOS:
            with self.subTest(scenario), tempfile.TemporaryDirectory(prefix="quillmere-conformance-") as out:
                done = subprocess.run(["node", CLI, "server", "--url", f"http://127.0.0.1:{self.srv.port}/mcp",
                                       "--scenario", scenario, "-o", out],
                                      cwd=os.path.join(HERE, "mcp_client"), capture_output=True, text=True,
                                      timeout=120, env={"PATH": "/usr/bin:/bin", "HOME": out, "NO_COLOR": "1"})
                self.assertEqual(done.returncode, 0, done.stdout + done.stderr)
                results = glob.glob(os.path.join(out, "*", "checks.json"))
                self.assertEqual(len(results), 1, done.stdout)
                with open(results[0]) as f:
                    checks = json.load(f)
                self.assertGreater(len(checks), 0)
                self.assertEqual({c["id"]: c["status"] for c in checks},
                                 {c["id"]: "SUCCESS" for c in checks}, done.stdout)


if __name__ == "__main__":
    unittest.main()
