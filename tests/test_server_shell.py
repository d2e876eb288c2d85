"""The service shell through the real binary: configuration defaults, routing, the HTTP server's
handling of odd requests, the request log and listen failures."""

import re
import select
import socket
import subprocess
import time
import unittest
import urllib.parse
from datetime import datetime

from fake_basecamp import FakeBasecamp
from harness import BIN, LOG_LINE, Server, free_port, read_response, ServerTestCase

NOT_FOUND = b"404 page not found\n"
NO_KEY_LINE = "MCP_API_KEY is not set: /mcp admits every caller on this machine"
DURATION = r"0s|[1-9]\d{0,2}ms|(?:\d+h)?(?:\d+m)?\d+(?:\.\d{0,2}[1-9])?s"


def redirect_uri_of(location):
    query = urllib.parse.urlsplit(location).query
    return urllib.parse.parse_qs(query)["redirect_uri"][0]


class ConfigurationTest(unittest.TestCase):
    def test_public_url_and_redirect_defaults(self):
        cases = [  # name, env, health line, redirect URI ({port}: the port listened on)
            ("defaults", {}, "Health: http://127.0.0.1:{port}/health",
             "http://127.0.0.1:{port}/oauth/callback"),
            ("empty PUBLIC_URL counts as unset", {"PUBLIC_URL": ""},
             "Health: http://127.0.0.1:{port}/health", "http://127.0.0.1:{port}/oauth/callback"),
            ("two trailing slashes go", {"PUBLIC_URL": "https://mcp.example.test:8443//"},
             "Health: https://mcp.example.test:8443/health",
             "https://mcp.example.test:8443/oauth/callback"),
            ("a path keeps its inner slashes", {"PUBLIC_URL": "http://h.test/a//b/"},
             "Health: http://h.test/a//b/health", "http://h.test/a//b/oauth/callback"),
            ("only slashes become empty", {"PUBLIC_URL": "///"}, "Health: /health", "/oauth/callback"),
            ("explicit redirect used unchanged",
             {"PUBLIC_URL": "http://h.test/", "BASECAMP_REDIRECT_URI": "http://cb.test/back/"},
             "Health: http://h.test/health", "http://cb.test/back/"),
            ("empty redirect counts as unset", {"BASECAMP_REDIRECT_URI": ""},
             "Health: http://127.0.0.1:{port}/health", "http://127.0.0.1:{port}/oauth/callback"),
            ("an explicit PUBLIC_URL keeps its own port", {"PUBLIC_URL": "http://127.0.0.1:3100"},
             "Health: http://127.0.0.1:3100/health", "http://127.0.0.1:3100/oauth/callback"),
        ]
        for name, env, health_line, redirect in cases:
            with self.subTest(name):
                env = {"BASECAMP_CLIENT_ID": "cid", "BASECAMP_CLIENT_SECRET": "cs", **env}
                with Server(env=env) as srv:
                    msgs = srv.log_messages()
                    self.assertEqual(msgs[:2], [f"Quillmere read-only MCP listening on 127.0.0.1:{srv.port}",
                                                health_line.format(port=srv.port)])
                    # A browser that comes by the redirect URI's host (else it is sent there first).
                    host = urllib.parse.urlsplit(redirect.format(port=srv.port)).netloc or f"127.0.0.1:{srv.port}"
                    reply = srv.request("GET", "/oauth/start", headers={"Host": host})
                    self.assertEqual(reply.status, 302)
                    self.assertEqual(redirect_uri_of(reply.header("Location")), redirect.format(port=srv.port))

    def test_the_default_public_url_follows_port(self):
        for port in (free_port(), free_port()):
            with self.subTest(port=port), Server(port=port, env={"BASECAMP_CLIENT_ID": "cid",
                                                                  "BASECAMP_CLIENT_SECRET": "cs"}) as srv:
                self.assertEqual(srv.log_messages()[1], f"Health: http://127.0.0.1:{port}/health")
                location = srv.request("GET", "/oauth/start").header("Location")
                self.assertIn(f"redirect_uri=http%3A%2F%2F127.0.0.1%3A{port}%2Foauth%2Fcallback&", location)

    def test_start_up_lines_are_timestamped_local_time(self):
        with Server() as srv:
            lines = srv.log_lines()
            for line in lines[:2]:
                m = LOG_LINE.match(line)
                self.assertIsNotNone(m, line)
                stamp = datetime.strptime(m.group(1), "%Y/%m/%d %H:%M:%S")
                self.assertLess(abs((datetime.now() - stamp).total_seconds()), 60)


class RoutingTest(ServerTestCase):

    def test_unregistered_paths_get_404(self):
        for target in ["/health/", "/mcp/", "/HEALTH", "/Mcp", "/", "/oauth", "/oauth/start/",
                       "/health.json", "/mcpx", "/nowhere?key=1"]:
            for method in ["GET", "POST"]:
                with self.subTest(target=target, method=method):
                    reply = self.srv.request(method, target, body=b"" if method == "POST" else None)
                    self.assertEqual(reply.status, 404)
                    self.assertEqual(reply.body, NOT_FOUND)
                    self.assertTrue(reply.header("Content-Type", "").startswith("text/plain"))

    def test_registered_paths_ignore_the_query(self):
        reply = self.srv.request("GET", "/health?x=1&y=%2F")
        self.assertEqual(reply.status, 200)
        self.assertTrue(reply.json()["ok"])

    def test_non_canonical_paths_redirect_with_the_query_kept(self):
        cases = [  # target, Location
            ("//mcp", "/mcp"),
            ("//mcp?key=a+b&x=%2F", "/mcp?key=a+b&x=%2F"),
            ("/./health", "/health"),
            ("/x/../mcp", "/mcp"),
            ("/health//", "/health/"),
            ("//nowhere", "/nowhere"),
        ]
        for target, location in cases:
            for method in ["GET", "POST", "FOO"]:
                with self.subTest(target=target, method=method):
                    reply = self.srv.request(method, target, body=b"{}" if method == "POST" else None)
                    self.assertEqual(reply.status, 301)
                    self.assertEqual(reply.header("Location"), location)

    def test_connect_is_not_redirected(self):
        with self.srv.raw_socket() as s:
            s.sendall(b"CONNECT //mcp HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 0\r\n\r\n")
            status, headers, body = read_response(s)
        self.assertNotIn(" 301 ", status + " ")
        self.assertNotIn("location", headers)
        self.assertEqual(status, "HTTP/1.1 404 Not Found")
        self.assertEqual(body, NOT_FOUND)

    def test_any_method_token_is_routed(self):
        for method in ["FOO", "DELETE", "PATCH", "PUT", "OPTIONS", "X-CUSTOM"]:
            with self.subTest(method=method):
                reply = self.srv.request(method, "/health")
                self.assertEqual(reply.status, 200)
                self.assertEqual(reply.json()["service"], "quillmere-mcp-readonly")
                # /mcp tests the method itself: anything but GET and POST is 405.
                self.assertEqual(self.srv.request(method, "/mcp").status, 405)

    def test_head_gets_the_get_headers_and_no_body(self):
        for target, status in [("/health", 200), ("/nowhere", 404)]:
            with self.subTest(target=target):
                get = self.srv.request("GET", target)
                with self.srv.raw_socket() as s:
                    s.sendall(f"HEAD {target} HTTP/1.1\r\nHost: localhost\r\nConnection: close\r\n\r\n".encode())
                    raw = b""
                    while True:
                        data = s.recv(65536)
                        if not data:
                            break
                        raw += data
                head, _, rest = raw.partition(b"\r\n\r\n")
                self.assertEqual(rest, b"", "HEAD answer carried a body")
                lines = head.decode().split("\r\n")
                self.assertTrue(lines[0].startswith(f"HTTP/1.1 {status} "), lines[0])
                headers = {k.strip().lower(): v.strip() for k, _, v in (l.partition(":") for l in lines[1:])}
                self.assertEqual(headers.get("content-type"), get.header("Content-Type"))
                # The length of the body a GET gets (the health reply's time has a fixed width).
                self.assertEqual(headers.get("content-length"), str(len(get.body)))

    def test_expect_100_continue_is_answered_before_the_body(self):
        body = b'{"jsonrpc":"2.0","id":"e","method":"ping"}'
        with self.srv.raw_socket(timeout=5) as s:
            s.sendall(b"POST /mcp HTTP/1.1\r\nHost: localhost\r\nContent-Type: application/json\r\n"
                      b"Expect: 100-continue\r\nContent-Length: %d\r\n\r\n" % len(body))
            start = time.monotonic()
            interim = b""
            while b"\r\n\r\n" not in interim:
                data = s.recv(1)  # one byte at a time: nothing past the interim answer is consumed
                self.assertTrue(data, "connection closed before the interim answer")
                interim += data
            self.assertLess(time.monotonic() - start, 5)
            self.assertTrue(interim.startswith(b"HTTP/1.1 100 Continue\r\n"), interim)
            s.sendall(body)
            status, headers, reply = read_response(s)
        self.assertEqual(status, "HTTP/1.1 200 OK")
        self.assertEqual(reply, b'{"jsonrpc":"2.0","id":"e","result":{}}\n')

    def test_malformed_requests_get_400_and_the_server_keeps_serving(self):
        cases = [
            b"GARBAGE\r\n\r\n",
            b"GET /health\r\n\r\n",
            b"GET /health HTTP/1.1\r\nNo colon here\r\n\r\n",
            b"GET /health HTTP/1.1\r\nContent-Length: abc\r\n\r\n",
            b"GET /health HTTP/1.1\r\nHost: x\r\nBad Name: 1\r\n\r\n",
        ]
        for raw in cases:
            with self.subTest(raw=raw):
                answer = self.srv.raw(raw)
                self.assertTrue(answer.startswith(b"HTTP/1.1 400 "), answer[:80])
                self.assertEqual(self.srv.request("GET", "/health").status, 200)

    def test_oversized_header_is_refused_and_the_server_keeps_serving(self):
        head = b"GET /health HTTP/1.1\r\nHost: x\r\nX-Big: "
        answer = b""
        with self.srv.raw_socket(timeout=5) as s:
            s.sendall(head)
            chunk = b"a" * 16384
            try:
                for _ in range(2 * 1024 * 1024 // len(chunk)):  # at most 2 MiB of header
                    if select.select([s], [], [], 0)[0]:
                        break
                    s.sendall(chunk)
                else:
                    s.sendall(b"\r\n\r\n")
            except (BrokenPipeError, ConnectionResetError):
                pass
            try:
                while True:
                    data = s.recv(65536)
                    if not data:
                        break
                    answer += data
            except (ConnectionResetError, socket.timeout):
                pass
        self.assertTrue(answer.startswith(b"HTTP/1.1 431 "), answer[:80])
        self.assertEqual(self.srv.request("GET", "/health").status, 200)

    def test_keep_alive_serves_several_requests_on_one_connection(self):
        conn = self.srv.connect()
        self.addCleanup(conn.close)
        first = self.srv.request("GET", "/health", conn=conn)
        sock = conn.sock
        second = self.srv.request("POST", "/mcp", body=b'{"id":2,"method":"ping"}', conn=conn)
        third = self.srv.request("GET", "/nowhere", conn=conn)
        self.assertIs(conn.sock, sock, "the connection was not kept alive")
        self.assertEqual([first.status, second.status, third.status], [200, 200, 404])
        self.assertEqual(second.body, b'{"jsonrpc":"2.0","id":2,"result":{}}\n')


class RequestLogTest(unittest.TestCase):
    def test_each_routed_request_is_logged_with_its_path_alone(self):
        with Server(env={"MCP_API_KEY": "hush-key"}) as srv:
            srv.request("GET", "/health?key=hush-key&token=hush-token")
            srv.request("POST", "/mcp?key=hush-key", body=b'{"id":1,"method":"ping"}')
            srv.request("FOO", "/nowhere?q=hush-q")
            srv.request("GET", "//mcp?key=hush-key")
            srv.raw(b"GARBAGE\r\n\r\n")
            srv.request("DELETE", "/health")
            srv.wait_log(r"DELETE /health (" + DURATION + ")")
            time.sleep(0.1)
            msgs = srv.log_messages()
            probe = next(i for i, m in enumerate(msgs) if m.startswith("GET /health "))
            requests = msgs[probe + 1:]  # after the start-up lines and the readiness probe
            expected = ["DELETE /health", "FOO /nowhere", "GET //mcp", "GET /health", "POST /mcp"]
            self.assertEqual(sorted(m.rsplit(" ", 1)[0] for m in requests), expected, requests)
            for msg in requests:
                self.assertRegex(msg, r"^\S+ \S+ (" + DURATION + ")$")
            self.assertNotIn("hush", srv.log_text())
            self.assertNotIn("GARBAGE", srv.log_text())
            for line in srv.log_lines():
                self.assertRegex(line, r"^\d{4}/\d\d/\d\d \d\d:\d\d:\d\d \S")

    def test_durations_are_written_in_duration_notation(self):
        cases = [  # delay of the token endpoint, logged duration, its value in seconds
            (0.2, r"([1-9]\d\d)ms", lambda m: int(m.group(1)) / 1000),
            (1.1, r"(1(?:\.\d{0,2}[1-9])?)s", lambda m: float(m.group(1))),
        ]
        with FakeBasecamp() as fb, Server(fake=fb) as srv:
            for n, (delay, pattern, value) in enumerate(cases):
                with self.subTest(delay=delay):
                    state = srv.oauth_start()
                    fb.fault("/authorization/token", delay=delay, times=1)
                    start = time.monotonic()
                    reply = srv.oauth_callback(f"state={state}&code=c")
                    self.assertEqual(reply.status, 200, reply.body)
                    self.assertLess(time.monotonic() - start, 10)
                    srv.wait_log(r"GET /oauth/callback .*")
                    deadline = time.monotonic() + 5
                    while True:
                        lines = [m for m in srv.log_messages() if m.startswith("GET /oauth/callback ")]
                        if len(lines) > n or time.monotonic() > deadline:
                            break
                        time.sleep(0.02)
                    m = re.fullmatch(r"GET /oauth/callback " + pattern, lines[n])
                    self.assertIsNotNone(m, lines[n])
                    self.assertGreaterEqual(value(m), delay)
                    self.assertLess(value(m), delay + 5)


class ListenFailureTest(unittest.TestCase):
    def check_fatal(self, srv, port_text):
        self.assertEqual(srv.wait_exit(timeout=5), 1)
        msgs = srv.log_messages()
        self.assertEqual(msgs[0], f"Quillmere read-only MCP listening on 127.0.0.1:{port_text}")
        self.assertEqual(msgs[1], f"Health: http://127.0.0.1:{port_text}/health")
        # Then what the start-up says about the settings, and the fatal line last.
        self.assertIn(f"Connect Basecamp: open http://127.0.0.1:{port_text}/oauth/start", msgs[2:-1])
        self.assertIn(NO_KEY_LINE, msgs[2:-1])
        self.assertTrue(msgs[-1].startswith(f"listen tcp 127.0.0.1:{port_text}: "), msgs)
        self.assertLessEqual(len(msgs), 6, msgs)
        for line in srv.log_lines():
            self.assertRegex(line, r"^\d{4}/\d\d/\d\d \d\d:\d\d:\d\d ")

    def test_port_taken(self):
        with socket.socket() as blocker:
            blocker.bind(("127.0.0.1", 0))
            blocker.listen(1)
            port = blocker.getsockname()[1]
            srv = Server(port=port).spawn()
            self.addCleanup(srv.stop)
            self.check_fatal(srv, str(port))

    def test_port_not_a_number(self):
        srv = Server(env={"PORT": "abc"}).spawn()
        self.addCleanup(srv.stop)
        self.check_fatal(srv, "abc")


class BrokenLogPipeTest(unittest.TestCase):
    def test_the_server_outlives_the_reader_of_its_log(self):
        srv = Server()
        self.addCleanup(srv.stop)
        srv.proc = subprocess.Popen([BIN], env=srv.env, cwd=srv.workdir, stdin=subprocess.DEVNULL,
                                    stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        self.assertIn(b"listening on", srv.proc.stderr.readline())
        srv.proc.stderr.close()  # the reader goes: every later log line meets a broken pipe
        for _ in range(5):
            try:
                status = srv.request("GET", "/health", timeout=2).status
            except OSError:  # still starting
                time.sleep(0.1)
                continue
            self.assertEqual(status, 200)
        self.assertEqual(srv.request("GET", "/health").status, 200)
        self.assertIsNone(srv.proc.poll(), "the server ended")


if __name__ == "__main__":
    unittest.main()
