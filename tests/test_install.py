"""Installing: `cmake --install` into a temporary prefix puts both programs, the systemd user unit
and the example environment file in place, and the installed server starts from that file."""

import http.client
import os
import shutil
import subprocess
import tempfile
import time
import unittest

from harness import BIN, free_port

BUILD_DIR = os.path.dirname(os.path.abspath(BIN))
SETTINGS = {"PORT", "PUBLIC_URL", "MCP_API_KEY", "BASECAMP_CLIENT_ID", "BASECAMP_CLIENT_SECRET",
            "BASECAMP_REDIRECT_URI", "BASECAMP_USER_AGENT", "TOKEN_FILE", "TZ"}


def read_env_file(path):
    """KEY=value lines as systemd's EnvironmentFile reads them; comments and blank lines skipped."""
    env = {}
    with open(path) as f:
        for line in f:
            line = line.strip()
            if line and not line.startswith("#"):
                key, _, value = line.partition("=")
                env[key] = value
    return env


class InstallTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.prefix = tempfile.mkdtemp(prefix="quillmere-install-")
        cls.done = subprocess.run(["cmake", "--install", BUILD_DIR, "--prefix", cls.prefix],
                                  capture_output=True, text=True, timeout=120)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.prefix, ignore_errors=True)

    def path(self, *parts):
        return os.path.join(self.prefix, *parts)

    def test_installs_both_programs_the_unit_and_the_example(self):
        self.assertEqual(self.done.returncode, 0, self.done.stderr)
        for program in ("quillmere-mcp", "quillmere-mcp-stdio"):
            self.assertTrue(os.access(self.path("bin", program), os.X_OK), program)
        with open(self.path("share", "systemd", "user", "quillmere-mcp.service")) as f:
            unit = f.read().splitlines()
        for line in (f"ExecStart={self.prefix}/bin/quillmere-mcp",
                     "EnvironmentFile=%h/.config/quillmere/env",
                     "Environment=TOKEN_FILE=%S/quillmere/basecamp-token.json",
                     "StateDirectory=quillmere", "WantedBy=default.target"):
            self.assertIn(line, unit)
        self.assertLess(unit.index("Environment=TOKEN_FILE=%S/quillmere/basecamp-token.json"),
                        unit.index("EnvironmentFile=%h/.config/quillmere/env"), "the file's settings win")
        example = read_env_file(self.path("share", "quillmere", "env.example"))
        self.assertLessEqual(set(example), SETTINGS)
        self.assertIn("MCP_API_KEY", example)

    @unittest.skipUnless(shutil.which("systemd-analyze"), "systemd-analyze is not installed")
    def test_unit_passes_systemd_analyze(self):
        self.assertEqual(self.done.returncode, 0, self.done.stderr)
        unit = self.path("share", "systemd", "user", "quillmere-mcp.service")
        verified = subprocess.run(["systemd-analyze", "verify", unit], capture_output=True, text=True, timeout=60)
        self.assertEqual((verified.returncode, verified.stderr), (0, ""))

    def test_installed_programs_run(self):
        self.assertEqual(self.done.returncode, 0, self.done.stderr)
        bridge = subprocess.run([self.path("bin", "quillmere-mcp-stdio"), "--help"], capture_output=True,
                                text=True, timeout=10)
        self.assertEqual(bridge.returncode, 0, bridge.stderr)
        self.assertIn("MCP_API_KEY", bridge.stdout)
        self.assertEqual(self.health_of_installed_server(), 200)

    def health_of_installed_server(self):
        """Starts the installed server with the example file's settings, a key and a free port."""
        port = free_port()
        env = {k: v for k, v in os.environ.items() if k.endswith("SAN_OPTIONS")}
        env.update(read_env_file(self.path("share", "quillmere", "env.example")))
        env.update({"PATH": "/usr/bin:/bin", "MCP_API_KEY": "k", "PORT": str(port),
                    "PUBLIC_URL": f"http://127.0.0.1:{port}", "TOKEN_FILE": self.path("state", "token.json")})
        proc = subprocess.Popen([self.path("bin", "quillmere-mcp")], env=env, cwd=self.prefix,
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            deadline = time.monotonic() + 10
            while proc.poll() is None and time.monotonic() < deadline:
                try:
                    conn = http.client.HTTPConnection("127.0.0.1", port, timeout=2)
                    conn.request("GET", "/health")
                    return conn.getresponse().status
                except OSError:
                    time.sleep(0.05)
            self.fail(f"the installed server did not answer (exit {proc.poll()})")
        finally:
            proc.kill()
            proc.wait(5)


if __name__ == "__main__":
    unittest.main()
