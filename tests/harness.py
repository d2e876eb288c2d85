"""Helpers for the end-to-end tests: run the real server binary and talk to it.

    srv = Server(env={"MCP_API_KEY": "k"}, token={"access_token": "a", "account_id": 1})
    srv.start()                      # temp working directory, free port, waits for /health
                                     # (that probe is the first request in the log)
    reply = srv.request("GET", "/health")
    status, doc = srv.rpc("ping", id=1)
    srv.stop()

Every server runs with a clean environment (no proxy variables), its own temporary working
directory and a token file inside it (srv.token_file), and writes its log to srv.log_path.
Traffic goes to 127.0.0.1 only.
"""

import http.client
import json
import os
import re
import shutil
import socket
import subprocess
import tempfile
import time
import unittest
import urllib.parse
from dataclasses import dataclass

# The server under test: CTest names it; run by hand, the release build of this checkout.
REPO = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
BIN = os.environ.get("QUILLMERE_BIN") or os.path.join(REPO, "build", "quillmere-mcp")
LOG_LINE = re.compile(r"^(\d{4}/\d{2}/\d{2} \d{2}:\d{2}:\d{2}) (.*)$")
# Variables a sanitizer build may need; everything else of the caller's environment is dropped.
_PASSED_ON = ("ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS", "TSAN_OPTIONS")


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def write_token(path, token):
    """Writes a token file: a dict is encoded as JSON, bytes or str are written as they are."""
    os.makedirs(os.path.dirname(path) or ".", exist_ok=True)
    data = token if isinstance(token, (bytes, str)) else json.dumps(token)
    with open(path, "wb") as f:
        f.write(data.encode() if isinstance(data, str) else data)


def read_bytes(path):
    with open(path, "rb") as f:
        return f.read()


@dataclass
class Reply:
    status: int
    reason: str
    headers: list  # (name, value) pairs as sent
    body: bytes

    def header(self, name, default=None):
        for k, v in self.headers:
            if k.lower() == name.lower():
                return v
        return default

    def header_all(self, name):
        return [v for k, v in self.headers if k.lower() == name.lower()]

    def json(self):
        return json.loads(self.body)


def base_env(port, workdir, token_file):
    env = {k: os.environ[k] for k in _PASSED_ON if k in os.environ}
    env.update({"PATH": "/usr/bin:/bin", "HOME": workdir, "LANG": "C.UTF-8",
                "PORT": str(port), "TOKEN_FILE": token_file,
                # The fake Basecamp enforces no rate limit unless a test asks it to; neither does
                # the server unless a test asks it to.
                "BASECAMP_RATE_LIMIT": "0"})
    return env


class Server:
    """One server process. env entries override the defaults; a value of None removes one
    (e.g. {"TOKEN_FILE": None} to use the built-in default). fake: a FakeBasecamp whose origin
    serves as both the API and the authorization origin. token: written to the token file
    before start (a dict as JSON, or raw bytes/str)."""

    def __init__(self, env=None, fake=None, token=None, port=None, prefix=None):
        self.workdir = tempfile.mkdtemp(prefix="quillmere-e2e-")
        self.port = port or free_port()
        self.log_path = os.path.join(self.workdir, "server.log")
        self.env = base_env(self.port, self.workdir, os.path.join(self.workdir, "data", "token.json"))
        if fake is not None:
            self.env["BASECAMP_API_ORIGIN"] = self.env["BASECAMP_AUTH_ORIGIN"] = fake.origin
            self.env.update({"BASECAMP_CLIENT_ID": "cid", "BASECAMP_CLIENT_SECRET": "csecret"})
        for k, v in (env or {}).items():
            if v is None:
                self.env.pop(k, None)
            else:
                self.env[k] = v
        if "TOKEN_FILE" in self.env:
            self.token_file = os.path.join(self.workdir, self.env["TOKEN_FILE"])
        else:
            self.token_file = os.path.join(self.workdir, "data", "basecamp-token.json")
        if token is not None:
            write_token(self.token_file, token)
        self.proc = None
        self._log = None
        self.oauth_cookie = ""
        # A command the binary runs under (e.g. ["unshare", ...]); its pid is then not the server's.
        self.prefix = list(prefix or [])

    # Life cycle.
    def spawn(self):
        self._log = open(self.log_path, "wb")
        self.proc = subprocess.Popen(self.prefix + [BIN], env=self.env, cwd=self.workdir, stdin=subprocess.DEVNULL,
                                     stdout=subprocess.DEVNULL, stderr=self._log)
        return self

    def start(self, timeout=10):
        self.spawn()
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            if self.proc.poll() is not None:
                raise RuntimeError(f"server exited with {self.proc.returncode}: {self.log_text()}")
            try:
                if self.request("GET", "/health", timeout=1).status == 200:
                    return self
            except OSError:
                time.sleep(0.02)
        raise RuntimeError("server did not answer /health: " + self.log_text())

    def wait_exit(self, timeout=5):
        return self.proc.wait(timeout)

    def stop(self):
        if self.proc and self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait(5)
        if self._log:
            self._log.close()
        report = self._sanitizer_report()
        shutil.rmtree(self.workdir, ignore_errors=True)
        if report:
            raise AssertionError("the server's sanitizers reported:\n" + report)

    def _sanitizer_report(self):
        """What a sanitizer (Address, UndefinedBehavior, Leak or Thread) wrote, if anything
        (sanitizer builds only)."""
        try:
            with open(self.log_path, "r", errors="replace") as f:
                text = f.read()
        except OSError:
            return ""
        markers = ("ERROR: AddressSanitizer", "ERROR: LeakSanitizer", "runtime error:",
                   "WARNING: ThreadSanitizer", "ERROR: ThreadSanitizer")
        found = [text.find(m) for m in markers if m in text]
        if not found:
            return ""
        first = max(0, min(found) - 200)  # with a little of the log before it
        return text[first:first + 6000]

    def __enter__(self):
        return self.start()

    def __exit__(self, *exc):
        self.stop()

    # Requests.
    def connect(self, timeout=10):
        return http.client.HTTPConnection("127.0.0.1", self.port, timeout=timeout)

    def request(self, method, target, body=None, headers=None, timeout=10, conn=None):
        own = conn is None
        conn = conn or self.connect(timeout)
        try:
            conn.putrequest(method, target, skip_host=True, skip_accept_encoding=True)
            headers = dict(headers or {})
            if not any(k.lower() == "host" for k in headers):
                headers["Host"] = f"127.0.0.1:{self.port}"
            if body is not None:
                body = body.encode() if isinstance(body, str) else body
                headers.setdefault("Content-Length", str(len(body)))
            for k, v in headers.items():
                conn.putheader(k, v)
            conn.endheaders(body)
            resp = conn.getresponse()
            data = resp.read()
            return Reply(resp.status, resp.reason, resp.getheaders(), data)
        finally:
            if own:
                conn.close()

    def post_mcp(self, body, key=None, target="/mcp", headers=None):
        """POSTs raw bytes (or a dict/list encoded as JSON) to /mcp."""
        headers = {"Content-Type": "application/json", **(headers or {})}
        if key is not None:
            headers["Authorization"] = "Bearer " + key
        if not isinstance(body, (bytes, str)):
            body = json.dumps(body)
        return self.request("POST", target, body=body, headers=headers)

    def rpc(self, method, params=None, id=1, key=None):
        """Sends one JSON-RPC message (id=None leaves the id out); returns (status, decoded reply)."""
        msg = {"jsonrpc": "2.0", "method": method}
        if id is not None:
            msg["id"] = id
        if params is not None:
            msg["params"] = params
        reply = self.post_mcp(msg, key=key)
        return reply.status, (reply.json() if reply.body else None)

    def call_tool(self, name, arguments=None, key=None):
        """Calls a tool; returns (text, isError)."""
        params = {"name": name}
        if arguments is not None:
            params["arguments"] = arguments
        status, doc = self.rpc("tools/call", params, key=key)
        if status != 200 or "result" not in doc:
            raise AssertionError(f"tools/call answered {status}: {doc}")
        result = doc["result"]
        return result["content"][0]["text"], result["isError"]

    def health(self):
        return self.request("GET", "/health").json()

    def oauth_start(self, key=None):
        """Visits /oauth/start as a browser would (with ?key= when the server has MCP_API_KEY, or
        the key given); returns the state of its redirect and keeps the cookie it set in
        self.oauth_cookie ("name=value"), which the callback must present."""
        key = key if key is not None else self.env.get("MCP_API_KEY")
        target = "/oauth/start" + (f"?key={urllib.parse.quote(key)}" if key else "")
        reply = self.request("GET", target)
        if reply.status != 302:
            raise AssertionError(f"/oauth/start answered {reply.status}: {reply.body!r}")
        self.oauth_cookie = reply.header("Set-Cookie", "").split(";")[0]
        query = urllib.parse.urlsplit(reply.header("Location")).query
        return urllib.parse.parse_qs(query)["state"][0]

    def oauth_callback(self, query, cookie=None):
        """The browser's return to /oauth/callback, with the cookie of the last start (or the one given)."""
        cookie = self.oauth_cookie if cookie is None else cookie
        return self.request("GET", "/oauth/callback?" + query, headers={"Cookie": cookie} if cookie else None)

    def oauth_flow(self, code="fake-auth-code"):
        """Runs the browser's part of the OAuth flow; returns the callback's reply."""
        state = self.oauth_start()
        return self.oauth_callback(f"state={state}&code={urllib.parse.quote(code)}")

    # Raw sockets, for what http.client will not send.
    def raw_socket(self, timeout=5):
        return socket.create_connection(("127.0.0.1", self.port), timeout=timeout)

    def raw(self, data, timeout=5):
        """Sends bytes on a fresh connection and returns everything read until the server
        closes it (or the timeout passes)."""
        with self.raw_socket(timeout) as s:
            s.sendall(data)
            return read_until_close(s)

    # The process.
    def status(self, field, pid=None):
        """A number from /proc/PID/status: VmRSS and VmHWM in KiB, Threads as a count."""
        with open(f"/proc/{pid or self.proc.pid}/status") as f:
            for line in f:
                name, _, value = line.partition(":")
                if name == field:
                    return int(value.split()[0])
        raise KeyError(field)

    # Log.
    def log_text(self):
        if self._log:
            self._log.flush()
        try:
            return read_bytes(self.log_path).decode("utf-8", "replace")
        except OSError:
            return ""

    def log_lines(self):
        """The log's lines as they are, timestamps included."""
        return self.log_text().splitlines()

    def log_messages(self):
        """The log's messages without their timestamps (lines that do not parse stay whole)."""
        out = []
        for line in self.log_lines():
            m = LOG_LINE.match(line)
            out.append(m.group(2) if m else line)
        return out

    def wait_log(self, pattern, timeout=5):
        """Waits for a log message matching the regular expression; returns its match."""
        rx = re.compile(pattern)
        deadline = time.monotonic() + timeout
        while True:
            for msg in self.log_messages():
                m = rx.fullmatch(msg)
                if m:
                    return m
            if time.monotonic() > deadline:
                raise AssertionError(f"no log line matching {pattern!r} in:\n{self.log_text()}")
            time.sleep(0.02)


def read_until_close(sock):
    chunks = []
    try:
        while True:
            data = sock.recv(65536)
            if not data:
                break
            chunks.append(data)
    except (socket.timeout, ConnectionResetError):
        pass
    return b"".join(chunks)


def read_head(sock):
    """Reads one response head byte by byte (nothing after it is consumed); returns its status
    line and a dict of its headers with lower-case names."""
    head = b""
    while not head.endswith(b"\r\n\r\n"):
        data = sock.recv(1)
        if not data:
            raise ConnectionError("connection closed inside a response head: %r" % head)
        head += data
    lines = head.decode("latin-1").split("\r\n")[:-2]
    return lines[0], {k.strip().lower(): v.strip() for k, _, v in (l.partition(":") for l in lines[1:])}


def read_response(sock):
    """Reads one HTTP response with a Content-Length (or none) from a socket; returns
    (status line, headers dict with lower-case names, body)."""
    buf = b""
    while b"\r\n\r\n" not in buf:
        data = sock.recv(65536)
        if not data:
            raise ConnectionError("connection closed inside a response head: %r" % buf)
        buf += data
    head, rest = buf.split(b"\r\n\r\n", 1)
    lines = head.decode("latin-1").split("\r\n")
    headers = {}
    for line in lines[1:]:
        k, _, v = line.partition(":")
        headers[k.strip().lower()] = v.strip()
    length = int(headers.get("content-length", "0"))
    while len(rest) < length:
        data = sock.recv(65536)
        if not data:
            break
        rest += data
    return lines[0], headers, rest[:length]


class ServerTestCase(unittest.TestCase):
    """A test class sharing one server, started with server_env, for all of its tests."""
    server_env = None

    @classmethod
    def setUpClass(cls):
        cls.srv = Server(env=cls.server_env).start()

    @classmethod
    def tearDownClass(cls):
        cls.srv.stop()
