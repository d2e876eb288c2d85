"""The systemd user unit: systemd-analyze accepts it and rates its sandbox, and the installed unit,
run by a user manager of the test's own (its home, runtime and state directories temporary), creates
the env file with a random key at its first start, serves /health and saves the token file from
inside its sandbox, also when the env file holds an empty TOKEN_FILE= line."""

import http.client
import json
import os
import re
import shutil
import signal
import stat
import subprocess
import tempfile
import time
import unittest

from build_info import instrumented
from fake_basecamp import FakeBasecamp
from harness import free_port, write_token
from test_install import install, read_env_file

UNIT = "quillmere-mcp.service"
ANALYZE = shutil.which("systemd-analyze")
SYSTEMD = next((p for p in ("/usr/lib/systemd/systemd", "/lib/systemd/systemd") if os.access(p, os.X_OK)), None)
ACCOUNT = 5550001

# The exposure systemd 252 gives the unit, and the checks it still fails: what a user manager
# cannot do (run the service as another user or in another root directory, filter IP addresses,
# hide other processes in /proc), what the server needs (Internet sockets for Basecamp and its
# listener, local sockets for name service look-ups), the home replaced by an empty tmpfs rather
# than made inaccessible (the state directory and a program under ~/.local are mounted into it),
# and the real-time clock readable.
BEST_EXPOSURE = 1.6
UNAVOIDABLE = {"RootDirectory=/RootImage=", "User=/DynamicUser=", "IPAddressDeny=", "PrivateNetwork=",
               "ProtectProc=", "ProcSubset=", "RestrictAddressFamilies=~AF_(INET|INET6)",
               "RestrictAddressFamilies=~AF_UNIX", "ProtectHome=", "DeviceAllow="}


def process_root(pid):
    """The root directory of process `pid` as the kernel's process table shows it."""
    return os.path.join("/proc", str(pid), "root")

class UnitFileTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.root = tempfile.mkdtemp(prefix="quillmere-unit-")
        cls.done = install(os.path.join(cls.root, "prefix"), cls.root, destdir=None)
        cls.unit = os.path.join(cls.root, "prefix", "share", "systemd", "user", UNIT)
        cls.env = {"PATH": "/usr/bin:/bin", "HOME": cls.root, "XDG_RUNTIME_DIR": os.path.join(cls.root, "run")}
        os.mkdir(cls.env["XDG_RUNTIME_DIR"], 0o700)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.root, ignore_errors=True)

    def analyze(self, *args):
        return subprocess.run([ANALYZE, "--user", *args], env=self.env, capture_output=True, text=True, timeout=60)

    @unittest.skipUnless(ANALYZE, "systemd-analyze (Debian's systemd) is not installed")
    def test_unit_passes_systemd_analyze_verify(self):
        self.assertEqual(self.done.returncode, 0, self.done.stderr)
        verified = self.analyze("verify", self.unit)
        self.assertEqual((verified.returncode, verified.stderr), (0, ""))

    @unittest.skipUnless(ANALYZE, "systemd-analyze (Debian's systemd) is not installed")
    def test_sandbox_exposure(self):
        self.assertEqual(self.done.returncode, 0, self.done.stderr)
        rated = self.analyze("security", "--offline=true", "--no-pager", self.unit)
        overall = re.search(r"Overall exposure level for \S+: (\d+\.\d+)", rated.stdout)
        self.assertIsNotNone(overall, rated.stdout + rated.stderr)
        failed = {line.split()[1] for line in rated.stdout.splitlines() if line.startswith("✗")}
        self.assertEqual(failed - UNAVOIDABLE, set(), rated.stdout)
        self.assertLessEqual(float(overall.group(1)), BEST_EXPOSURE, rated.stdout)


class PrivateUserManager:
    """`systemd --user` for a temporary home; systemctl talks to it through its private socket."""

    def __init__(self, home, environment):
        self.home = home
        self.runtime = os.path.join(home, "run")
        os.mkdir(self.runtime, 0o700)
        self.env = {"PATH": "/usr/bin:/bin", "HOME": home, "LANG": "C.UTF-8", "XDG_RUNTIME_DIR": self.runtime}
        self.log_path = os.path.join(home, "manager.log")
        self.proc = None
        self.environment = environment

    def start(self):
        """Starts the manager; raises SkipTest, with the reason, where none can run here."""
        if SYSTEMD is None or not shutil.which("systemd-run"):
            raise unittest.SkipTest("no user manager: systemd is not installed")
        if not os.path.isdir("/run/systemd/system"):
            # In a container, for one, a user manager would move every process of the control
            # group it starts in (there: all of them) into a group of its own.
            raise unittest.SkipTest("no user manager: the system was not booted with systemd")
        # A user manager moves every process of the control group it starts in into its own
        # init.scope: started in a transient scope of its own, with the right to manage it, that
        # is only itself.
        scope = ["systemd-run", "--quiet", "--scope", "--collect", "--property=Delegate=yes"]
        if os.geteuid() != 0:
            scope.insert(1, "--user")  # asks the user's own manager, found through the caller's variables
        caller = {k: os.environ[k] for k in ("XDG_RUNTIME_DIR", "DBUS_SESSION_BUS_ADDRESS") if k in os.environ}
        manager_env = [f"{k}={v}" for k, v in {**self.env, **self.environment}.items()]
        command = [*scope, "env", "-i", *manager_env, SYSTEMD, "--user"]
        with open(self.log_path, "wb") as log:
            self.proc = subprocess.Popen(command, env={"PATH": "/usr/bin:/bin", **caller}, stdin=subprocess.DEVNULL,
                                         stdout=log, stderr=log, start_new_session=True)
        deadline = time.monotonic() + 30
        while time.monotonic() < deadline:
            if self.proc.poll() is not None:
                raise unittest.SkipTest(f"no user manager: systemd --user exited with {self.proc.returncode}: "
                                        + self.log()[-500:])
            state = self.systemctl("show", "--property=SystemState", "--value").stdout.strip()
            if state in ("running", "degraded"):
                return self
            time.sleep(0.1)
        self.stop()
        raise unittest.SkipTest("no user manager: systemd --user did not come up within 30 s: " + self.log()[-500:])

    def stop(self):
        if self.proc and self.proc.poll() is None:
            self.proc.send_signal(signal.SIGTERM)  # a user manager stops its units and exits
            try:
                self.proc.wait(20)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait(5)

    def log(self):
        with open(self.log_path, errors="replace") as f:
            return f.read()

    def systemctl(self, *args):
        return subprocess.run(["systemctl", "--user", "--no-pager", *args], env=self.env, capture_output=True,
                              text=True, timeout=60)

    def status(self):
        return self.systemctl("status", UNIT).stdout


@unittest.skipIf(instrumented(), "the sanitizers' run-time needs what the unit's sandbox forbids")
class UserManagerTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.home = tempfile.mkdtemp(prefix="quillmere-user-")
        try:
            cls.setUpHome()
        except BaseException:
            cls.tearDownClass()
            raise

    @classmethod
    def setUpHome(cls):
        # Installed as `make install PREFIX=~/.local` does: the unit is then on the manager's path.
        done = install(os.path.join(cls.home, ".local"), cls.home)
        if done.returncode != 0:
            raise AssertionError(done.stdout + done.stderr)
        cls.port = free_port()
        cls.fake = FakeBasecamp().start()
        cls.manager = PrivateUserManager(cls.home, {"PORT": str(cls.port),
                                                    "PUBLIC_URL": f"http://127.0.0.1:{cls.port}"}).start()

    @classmethod
    def tearDownClass(cls):
        if getattr(cls, "manager", None):
            cls.manager.systemctl("stop", UNIT)
            cls.manager.stop()
        if getattr(cls, "fake", None):
            cls.fake.stop()
        shutil.rmtree(cls.home, ignore_errors=True)

    def path(self, *parts):
        return os.path.join(self.home, *parts)

    def env_file(self):
        return self.path(".config", "quillmere", "env")

    def state_dir(self):
        return self.path(".local", "state", "quillmere")

    def restart(self):
        """(Re)starts the unit and waits for /health; returns its answer."""
        self.manager.systemctl("stop", UNIT)
        started = self.manager.systemctl("start", UNIT)
        self.assertEqual(started.returncode, 0, started.stderr + self.manager.status())
        deadline = time.monotonic() + 20
        while True:
            try:
                return self.request("GET", "/health")
            except OSError:
                if time.monotonic() > deadline:
                    self.fail("the unit's server did not answer /health:\n" + self.manager.status())
                time.sleep(0.1)

    def request(self, method, target, body=None, headers=None):
        conn = http.client.HTTPConnection("127.0.0.1", self.port, timeout=30)
        try:
            conn.request(method, target, body=body, headers={"Host": f"127.0.0.1:{self.port}", **(headers or {})})
            reply = conn.getresponse()
            return reply.status, json.loads(reply.read() or b"null")
        finally:
            conn.close()

    def main_pid(self):
        return int(self.manager.systemctl("show", "-p", "MainPID", "--value", UNIT).stdout)

    def test_first_start_creates_the_env_file_and_serves_health_in_the_sandbox(self):
        self.manager.systemctl("stop", UNIT)
        if os.path.exists(self.env_file()):
            os.remove(self.env_file())  # as after a package install
        status, health = self.restart()
        self.assertEqual((status, health["ok"]), (200, True))
        self.assertEqual(stat.S_IMODE(os.stat(self.env_file()).st_mode), 0o600)
        self.assertRegex(read_env_file(self.env_file())["MCP_API_KEY"], r"^[0-9a-f]{64}$")

        pid = self.main_pid()
        with open(f"/proc/{pid}/status") as f:
            fields = dict(line.split(":", 1) for line in f)
        self.assertEqual(fields["NoNewPrivs"].strip(), "1")
        self.assertEqual(fields["Seccomp"].strip(), "2", "a system call filter is in force")
        with open(f"/proc/{pid}/limits") as f:
            self.assertRegex(f.read(), r"Max open files\s+16384\s+16384")
        # The service's view of the file system: its state directory, but not the env file.
        seen = process_root(pid)  # the service's root, as the kernel shows it to us
        if os.access(seen, os.R_OK):
            self.assertTrue(os.path.isdir(seen + self.state_dir()))
            self.assertFalse(os.path.exists(seen + self.env_file()))

    def test_token_saved_from_the_sandbox_where_the_documentation_says(self):
        self.fake.set_pages(f"/{ACCOUNT}/projects.json", [[{
            "id": 7, "status": "active", "name": "Apollo", "description": "", "purpose": "topic",
            "created_at": "2024-01-02T03:04:05.000Z", "updated_at": "2024-05-06T07:08:09.000Z",
            "url": f"{self.fake.origin}/{ACCOUNT}/projects/7.json",
            "app_url": f"{self.fake.origin}/app/{ACCOUNT}/projects/7", "dock": []}]])
        self.manager.systemctl("stop", UNIT)
        key = "k" * 64
        with open(self.env_file(), "w") as f:
            f.write(f"MCP_API_KEY={key}\nBASECAMP_CLIENT_ID=cid\nBASECAMP_CLIENT_SECRET=csecret\n"
                    # The token endpoint by name: look-ups work in the sandbox.
                    f"BASECAMP_API_ORIGIN={self.fake.origin}\n"
                    f"BASECAMP_AUTH_ORIGIN={self.fake.origin.replace('127.0.0.1', 'localhost')}\n"
                    "BASECAMP_RATE_LIMIT=0\nTOKEN_FILE=\n")
        token_file = os.path.join(self.state_dir(), "basecamp-token.json")
        write_token(token_file, {"access_token": "tok-old", "refresh_token": "r-old", "expires_at": 1000,
                                 "account_id": ACCOUNT, "account_name": "Fake Co"})
        self.restart()

        status, reply = self.request("POST", "/mcp", json.dumps({
            "jsonrpc": "2.0", "id": 1, "method": "tools/call", "params": {"name": "basecamp_list_projects"}}),
            {"Content-Type": "application/json", "Accept": "application/json, text/event-stream",
             "Authorization": f"Bearer {key}"})
        self.assertEqual(status, 200, reply)
        self.assertFalse(reply["result"]["isError"], reply)
        self.assertIn("Apollo", reply["result"]["content"][0]["text"])
        with open(token_file) as f:
            saved = json.load(f)
        self.assertNotEqual(saved["access_token"], "tok-old", "the refreshed token was saved")
        self.assertEqual(stat.S_IMODE(os.stat(token_file).st_mode), 0o600)
        self.assertEqual(sorted(os.listdir(self.state_dir())), ["basecamp-token.json"])
        status, health = self.request("GET", "/health")
        self.assertEqual((status, health["connected"]), (200, True))


if __name__ == "__main__":
    unittest.main()
