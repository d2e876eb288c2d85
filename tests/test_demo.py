"""The demo (scripts/demo, run by `make demo`): it connects the sample account through the
server's OAuth routes, prints working examples, and Ctrl-C or SIGTERM leaves no process behind."""

import json
import os
import re
import shlex
import signal
import subprocess
import tempfile
import time
import unittest

from harness import BIN, free_port

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
DEMO = os.path.join(ROOT, "scripts", "demo")
KEY = "demo-test-key"
kReadyTimeout = 30


def group_members(pgid):
    """The pids of live (not zombie) processes in the process group."""
    pids = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat") as f:
                stat = f.read()
        except OSError:
            continue
        fields = stat[stat.rindex(")") + 2:].split()
        if int(fields[2]) == pgid and fields[0] != "Z":
            pids.append(int(entry))
    return pids


class DemoTest(unittest.TestCase):
    def setUp(self):
        self.port = free_port()
        self.out = tempfile.NamedTemporaryFile(prefix="quillmere-demo-out-", delete=False)
        env = {k: v for k, v in os.environ.items() if "proxy" not in k.lower()}
        # Its own process group, as a shell gives a foreground job: Ctrl-C goes to the whole group.
        self.proc = subprocess.Popen([DEMO, "--port", str(self.port), "--key", KEY, "--bin", BIN],
                                     stdin=subprocess.DEVNULL, stdout=self.out, stderr=subprocess.STDOUT,
                                     env=env, start_new_session=True)
        self.addCleanup(self.cleanup)

    def cleanup(self):
        for pid in group_members(self.proc.pid):
            os.kill(pid, signal.SIGKILL)
        if self.proc.poll() is None:
            self.proc.wait(5)
        self.out.close()
        os.unlink(self.out.name)

    def output(self):
        with open(self.out.name) as f:
            return f.read()

    def wait_ready(self):
        deadline = time.monotonic() + kReadyTimeout
        while "Press Ctrl-C" not in self.output():
            if self.proc.poll() is not None or time.monotonic() > deadline:
                self.fail(f"the demo did not become ready (exit {self.proc.poll()}):\n{self.output()}")
            time.sleep(0.1)
        return self.output()

    def curl(self, args):
        done = subprocess.run(["curl", "-sS", "--noproxy", "*", "--max-time", "20"] + args,
                              capture_output=True, timeout=30)
        self.assertEqual(done.returncode, 0, done.stderr)
        return done.stdout.decode()

    def stop(self, signum, group):
        members = group_members(self.proc.pid)
        self.assertGreaterEqual(len(members), 3, "the demo, the fake Basecamp and the server")
        (os.killpg if group else os.kill)(self.proc.pid, signum)
        self.proc.wait(20)
        deadline = time.monotonic() + 5
        while group_members(self.proc.pid) and time.monotonic() < deadline:
            time.sleep(0.05)
        self.assertEqual(group_members(self.proc.pid), [], "a process of the demo survived")
        self.assertEqual(self.proc.returncode, 0, self.output())

    def test_connects_prints_working_examples_and_ctrl_c_leaves_nothing(self):
        text = self.wait_ready()
        health = json.loads(self.curl([f"http://127.0.0.1:{self.port}/health"]))
        self.assertEqual((health["connected"], health["account"]), (True, "Northwind Studio"))
        endpoint = f"http://127.0.0.1:{self.port}/mcp"
        self.assertIn(f'claude mcp add --transport http basecamp {endpoint} --header "Authorization: Bearer {KEY}"',
                      text)
        config = json.loads(text[text.index("{"):text.index("\n}\n") + 2])
        self.assertEqual(config, {"mcpServers": {"basecamp": {
            "type": "http", "url": endpoint, "headers": {"Authorization": f"Bearer {KEY}"}}}})
        examples = re.findall(r"^  (curl .*)$", text, re.M)
        tools = [json.loads(shlex.split(e)[-1])["params"]["name"] for e in examples]
        self.assertEqual(len(tools), 7)
        self.assertEqual(len(set(tools)), 7)
        self.assertIn("MCP_TOOLSETS=all make demo", text)
        overdue = next(e for e in examples if "basecamp_get_overdue_todos" in e)
        reply = json.loads(self.curl(shlex.split(overdue)[1:]))
        result = reply["result"]
        self.assertFalse(result["isError"], result)
        self.assertIn("Harbor Launch — 2 overdue to-dos\n- Finalize press kit", result["content"][0]["text"])
        self.stop(signal.SIGINT, group=True)
        self.assertIn("demo: stopping", self.output())
        workdir = re.search(r"^Logs: (\S+)/server\.log", text, re.M).group(1)
        self.assertFalse(os.path.exists(workdir), "the demo's temporary directory is removed")

    def test_sigterm_to_the_demo_alone_stops_both_processes(self):
        self.wait_ready()
        self.stop(signal.SIGTERM, group=False)

    def test_a_port_in_use_is_refused_with_advice(self):
        self.wait_ready()
        other = subprocess.run([DEMO, "--port", str(self.port), "--bin", BIN], capture_output=True, text=True,
                               timeout=30)
        self.assertEqual(other.returncode, 1)
        self.assertIn(f"port {self.port} on 127.0.0.1 is in use", other.stderr)
        self.stop(signal.SIGINT, group=True)


if __name__ == "__main__":
    unittest.main()
