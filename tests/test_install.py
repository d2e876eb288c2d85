"""Installing: `cmake --install` (what `make install` runs) into a temporary prefix and home puts
both programs, the systemd user unit and the example environment file in place, gives the
installing user an env file with a random key without ever replacing one, and the installed server
starts from that file. A staged install, as the package is built, writes nothing into a home."""

import http.client
import os
import re
import shutil
import stat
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


def install(prefix, home, destdir=None):
    """cmake --install as a user whose home is `home` (not through sudo)."""
    env = {k: v for k, v in os.environ.items() if k not in ("DESTDIR", "SUDO_USER", "XDG_CONFIG_HOME")}
    env["HOME"] = home
    if destdir:
        env["DESTDIR"] = destdir
    return subprocess.run(["cmake", "--install", BUILD_DIR, "--prefix", prefix], env=env,
                          capture_output=True, text=True, timeout=120)


def mode(path):
    return stat.S_IMODE(os.stat(path).st_mode)


class InstallTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.root = tempfile.mkdtemp(prefix="quillmere-install-")
        cls.prefix = os.path.join(cls.root, "prefix")
        cls.home = os.path.join(cls.root, "home")
        os.mkdir(cls.home)
        cls.done = install(cls.prefix, cls.home)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.root, ignore_errors=True)

    def setUp(self):
        self.assertEqual(self.done.returncode, 0, self.done.stdout + self.done.stderr)

    def path(self, *parts):
        return os.path.join(self.prefix, *parts)

    def env_file(self):
        return os.path.join(self.home, ".config", "quillmere", "env")

    def test_installs_both_programs_the_unit_and_the_example(self):
        for program in ("bin/quillmere-mcp", "bin/quillmere-mcp-stdio", "libexec/quillmere/prepare-user-files"):
            self.assertTrue(os.access(self.path(program), os.X_OK), program)
        with open(self.path("share", "systemd", "user", "quillmere-mcp.service")) as f:
            unit = f.read().splitlines()
        for line in (f"ExecStartPre=+{self.prefix}/libexec/quillmere/prepare-user-files %E/quillmere/env "
                     "%h/.local/state/quillmere",
                     f"BindReadOnlyPaths={self.prefix}/bin/quillmere-mcp",
                     "EnvironmentFile=-%E/quillmere/env", "WantedBy=default.target"):
            self.assertIn(line, unit)
        self.assertIn(f"exec {self.prefix}/bin/quillmere-mcp'", next(l for l in unit if l.startswith("ExecStart=")))
        example = read_env_file(self.path("share", "quillmere", "env.example"))
        self.assertLessEqual(set(example), SETTINGS)
        self.assertEqual(example["MCP_API_KEY"], "")

    def test_the_installing_user_gets_an_env_file_with_a_random_key(self):
        self.assertIn(f"Read the key with: grep '^MCP_API_KEY=' {self.env_file()}", self.done.stdout)
        self.assertEqual(mode(self.env_file()), 0o600)
        self.assertEqual(mode(os.path.dirname(self.env_file())), 0o700)
        self.assertEqual(mode(os.path.join(self.home, ".local", "state", "quillmere")), 0o700)
        settings = read_env_file(self.env_file())
        self.assertRegex(settings.pop("MCP_API_KEY"), r"^[0-9a-f]{64}$")
        example = read_env_file(self.path("share", "quillmere", "env.example"))
        example.pop("MCP_API_KEY")
        self.assertEqual(settings, example, "everything else as in the example")

        other_home = os.path.join(self.root, "other-home")
        os.mkdir(other_home)
        self.assertEqual(install(self.prefix, other_home).returncode, 0)
        other = read_env_file(os.path.join(other_home, ".config", "quillmere", "env"))
        self.assertNotEqual(other["MCP_API_KEY"], read_env_file(self.env_file())["MCP_API_KEY"])

    def test_a_second_install_keeps_the_env_file(self):
        home = os.path.join(self.root, "second-home")
        os.mkdir(home)
        self.assertEqual(install(self.prefix, home).returncode, 0)
        env_file = os.path.join(home, ".config", "quillmere", "env")
        with open(env_file, "a") as f:
            f.write("BASECAMP_CLIENT_ID=mine\n")
        os.chmod(env_file, 0o640)
        with open(env_file, "rb") as f:
            before = f.read()
        again = install(self.prefix, home)
        self.assertEqual(again.returncode, 0, again.stderr)
        self.assertIn(f"Kept the existing settings file {env_file}", again.stdout)
        with open(env_file, "rb") as f:
            self.assertEqual(f.read(), before)
        self.assertEqual(mode(env_file), 0o640, "not even its mode is touched")

    def test_a_token_file_of_the_earlier_state_directory_is_carried_over_once(self):
        # systemd before 254 put a user unit's state directory in ~/.config.
        home = os.path.join(self.root, "earlier-home")
        old = os.path.join(home, ".config", "quillmere", "basecamp-token.json")
        new = os.path.join(home, ".local", "state", "quillmere", "basecamp-token.json")
        os.makedirs(os.path.dirname(old))
        with open(old, "w") as f:
            f.write('{"access_token":"earlier"}')
        self.assertEqual(install(self.prefix, home).returncode, 0)
        self.assertFalse(os.path.exists(old))
        with open(new) as f:
            self.assertEqual(f.read(), '{"access_token":"earlier"}')

        with open(old, "w") as f:
            f.write('{"access_token":"stale"}')
        self.assertEqual(install(self.prefix, home).returncode, 0)
        with open(new) as f:
            self.assertEqual(f.read(), '{"access_token":"earlier"}', "a token file in place is never replaced")

    def test_a_staged_install_writes_nothing_into_the_home(self):
        home = os.path.join(self.root, "staging-home")
        os.mkdir(home)
        staged = install("/usr", home, destdir=os.path.join(self.root, "stage"))
        self.assertEqual(staged.returncode, 0, staged.stderr)
        self.assertEqual(os.listdir(home), [])
        self.assertIn("the service creates ~/.config/quillmere/env, with a random key, at its first start",
                      staged.stdout)
        with open(os.path.join(self.root, "stage", "usr", "share", "systemd", "user", "quillmere-mcp.service")) as f:
            self.assertIn("BindReadOnlyPaths=/usr/bin/quillmere-mcp\n", f.read())

    def test_installed_programs_run(self):
        bridge = subprocess.run([self.path("bin", "quillmere-mcp-stdio"), "--help"], capture_output=True,
                                text=True, timeout=10)
        self.assertEqual(bridge.returncode, 0, bridge.stderr)
        self.assertIn("MCP_API_KEY", bridge.stdout)
        self.assertEqual(self.health_of_installed_server(), 200)

    def health_of_installed_server(self):
        """Starts the installed server with the installed env file's settings and a free port."""
        port = free_port()
        env = {k: v for k, v in os.environ.items() if k.endswith("SAN_OPTIONS")}
        env.update(read_env_file(self.env_file()))
        env.update({"PATH": "/usr/bin:/bin", "PORT": str(port), "PUBLIC_URL": f"http://127.0.0.1:{port}",
                    "TOKEN_FILE": os.path.join(self.root, "state", "token.json")})
        proc = subprocess.Popen([self.path("bin", "quillmere-mcp")], env=env, cwd=self.root,
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            deadline = time.monotonic() + 10
            while proc.poll() is None and time.monotonic() < deadline:
                conn = http.client.HTTPConnection("127.0.0.1", port, timeout=2)
                try:
                    conn.request("GET", "/health")
                    return conn.getresponse().status
                except OSError:
                    time.sleep(0.05)
                finally:
                    conn.close()
            self.fail(f"the installed server did not answer (exit {proc.poll()})")
        finally:
            proc.kill()
            proc.wait(5)


@unittest.skipUnless(shutil.which("cpack") and shutil.which("dpkg-deb"), "cpack or dpkg-deb is not installed")
class PackageTest(unittest.TestCase):
    def test_the_package_requires_the_libcurl_the_code_needs(self):
        with tempfile.TemporaryDirectory(prefix="quillmere-package-") as out:
            built = subprocess.run(["cpack", "--config", os.path.join(BUILD_DIR, "CPackConfig.cmake"), "-B", out,
                                    "-D", f"CPACK_OUTPUT_FILE_PREFIX={out}"],
                                   capture_output=True, text=True, timeout=300, cwd=BUILD_DIR)
            self.assertEqual(built.returncode, 0, built.stdout + built.stderr)
            deb, = [os.path.join(out, f) for f in os.listdir(out) if f.endswith(".deb")]
            depends = subprocess.run(["dpkg-deb", "-f", deb, "Depends"], capture_output=True, text=True,
                                     timeout=30).stdout
            self.assertIn("libcurl4 (>= 7.85.0)", [d.strip() for d in depends.split(",")])
            files = subprocess.run(["dpkg-deb", "-c", deb], capture_output=True, text=True, timeout=30).stdout
            for path in ("./usr/bin/quillmere-mcp", "./usr/libexec/quillmere/prepare-user-files",
                         "./usr/share/systemd/user/quillmere-mcp.service"):
                self.assertTrue(re.search(r"\s" + re.escape(path) + "$", files, re.M), path)


if __name__ == "__main__":
    unittest.main()
