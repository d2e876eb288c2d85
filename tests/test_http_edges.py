"""The HTTP server at its edges, through the real binary: request targets as real clients send
them, the request log's escaping, HTTP version and Host rules, OPTIONS *, and a pipelined request
after a half-close."""

import json
import re
import socket
import unittest

from harness import Server, ServerTestCase, read_head, read_response, read_until_close
from report_fixtures import ACCOUNT, ReportCase, project_entry

KEY = "ab|cd"
NOT_FOUND = b"404 page not found\n"
DESCRIPTION = b'{"endpoint":"/mcp","name":"quillmere-readonly","transport":"streamable-http"}\n'


def get(srv, target, version=b"HTTP/1.1", headers=b"Host: 127.0.0.1\r\n", method=b"GET"):
    """Sends one request on a fresh connection; returns (status line, headers, body)."""
    with srv.raw_socket() as s:
        s.sendall(method + b" " + target + b" " + version + b"\r\n" + headers + b"Connection: close\r\n\r\n")
        return read_response(s)


class RequestTargetTest(ServerTestCase):
    server_env = {"MCP_API_KEY": KEY}

    def test_targets_real_clients_send(self):
        cases = [  # target, status, body (None: not checked), logged path
            (b"/mcp?key=ab|cd", 200, DESCRIPTION, "/mcp"),
            (b"/mcp?key=ab%7Ccd", 200, DESCRIPTION, "/mcp"),
            (b"/mcp?key=ab", 401, None, "/mcp"),
            (b"/health?ids[]=1", 200, None, "/health"),
            (b"/health?x={}", 200, None, "/health"),
            (b"/health?pct=100%", 200, None, "/health"),
            (b"/health?a=^`|\\", 200, None, "/health"),
            (b"/h\xc3\xa9", 404, NOT_FOUND, "/h\u00e9"),
            (b"/h%C3%A9", 404, NOT_FOUND, "/h\u00e9"),
            (b"/he[a]lth", 404, NOT_FOUND, "/he[a]lth"),
            (b"/%68ealth", 200, None, "/health"),
            (b"/health%zz", 404, NOT_FOUND, "/health%zz"),
            (b"http://127.0.0.1/health?x={}", 200, None, "/health"),
            (b"http://127.0.0.1/mcp?key=ab|cd", 200, DESCRIPTION, "/mcp"),
        ]
        for target, status, body, logged in cases:
            with self.subTest(target=target):
                status_line, _, reply = get(self.srv, target)
                self.assertEqual(status_line.split(" ")[1], str(status), reply)
                if body is not None:
                    self.assertEqual(reply, body)
                self.srv.wait_log(r"GET " + re.escape(logged) + r" \S+")

    def test_targets_of_neither_form_are_refused(self):
        self.srv.wait_log(r"GET /health \S+")  # the start-up probe's line, written just after its answer
        before = len(self.srv.log_messages())
        for target in [b"health", b"mcp?key=ab|cd", b"localhost:3100", b"?x=1"]:
            with self.subTest(target=target):
                status_line, _, reply = get(self.srv, target)
                self.assertEqual(status_line, "HTTP/1.1 400 Bad Request", reply)
        get(self.srv, b"/after-the-refusals")  # a line that can only come after theirs
        self.srv.wait_log(r"GET /after-the-refusals \S+")
        msgs = self.srv.log_messages()
        marker = next(i for i, m in enumerate(msgs) if m.startswith("GET /after-the-refusals "))
        self.assertNotIn("health ", " ".join(msgs[before:marker]))


class RequestLogEscapingTest(ServerTestCase):
    def test_control_characters_of_the_path_are_escaped(self):
        cases = [  # target, logged message without its duration
            (b"/%0A2026/01/01%2000:00:00%20GET%20/forged", "GET /%0A2026/01/01 00:00:00 GET /forged"),
            (b"/a%0D%0Ab", "GET /a%0D%0Ab"),
            (b"/nul%00tab%09esc%1Bdel%7F", "GET /nul%00tab%09esc%1Bdel%7F"),
            (b"/caf%C3%A9%20ok", "GET /caf\u00e9 ok"),
        ]
        for target, logged in cases:
            with self.subTest(target=target):
                status_line, _, _ = get(self.srv, target)
                self.assertEqual(status_line, "HTTP/1.1 404 Not Found")
                self.srv.wait_log(re.escape(logged) + r" \S+")
        lines = self.srv.log_lines()
        self.assertFalse([l for l in lines if l.startswith("2026/01/01")], lines)
        self.assertFalse([l for l in lines if "\r" in l or "\x00" in l or "\x1b" in l], lines)


class HttpRulesTest(ServerTestCase):
    def test_host_header_rules(self):
        cases = [  # name, version, header lines, status
            ("HTTP/1.1 with one Host", b"HTTP/1.1", b"Host: localhost\r\n", 200),
            ("HTTP/1.1 without Host", b"HTTP/1.1", b"", 400),
            ("HTTP/1.1 with two Host headers", b"HTTP/1.1", b"Host: a\r\nHost: b\r\n", 400),
            ("HTTP/1.1 with two equal Host headers", b"HTTP/1.1", b"Host: a\r\nhost: a\r\n", 400),
            ("HTTP/1.0 without Host", b"HTTP/1.0", b"", 200),
            ("HTTP/1.0 with two Host headers", b"HTTP/1.0", b"Host: a\r\nHost: b\r\n", 400),
        ]
        for name, version, headers, status in cases:
            with self.subTest(name):
                status_line, _, _ = get(self.srv, b"/health", version, headers)
                self.assertEqual(status_line.split(" ")[1], str(status))

    def test_http_1_0_gets_no_100_continue(self):
        body = b'{"jsonrpc":"2.0","id":"old","method":"ping"}'
        with self.srv.raw_socket() as s:
            s.sendall(b"POST /mcp HTTP/1.0\r\nExpect: 100-continue\r\nContent-Length: %d\r\n\r\n" % len(body))
            s.settimeout(0.5)
            with self.assertRaises(socket.timeout, msg="the server answered before the body"):
                s.recv(1)
            s.settimeout(5)
            s.sendall(body)
            answer = read_until_close(s)
        self.assertTrue(answer.startswith(b"HTTP/1.1 200 OK\r\n"), answer[:80])
        self.assertNotIn(b"100 Continue", answer)
        self.assertTrue(answer.endswith(b'{"jsonrpc":"2.0","id":"old","result":{}}\n'))

    def test_options_asterisk_is_an_unknown_path(self):
        status_line, headers, body = get(self.srv, b"*", method=b"OPTIONS")
        self.assertEqual(status_line, "HTTP/1.1 404 Not Found")
        self.assertNotIn("location", headers)
        self.assertEqual(body, NOT_FOUND)


def read_one(sock):
    """The body of the next response, nothing after it consumed."""
    _, headers = read_head(sock)
    return sock.recv(int(headers["content-length"]), socket.MSG_WAITALL)


class PipelinedRequestTest(ReportCase):
    def test_a_pipelined_request_and_a_half_close_do_not_cancel(self):
        self.fb.set_pages(f"/{ACCOUNT}/projects.json", [[project_entry(1, "Kept")]])
        self.fb.fault(f"/{ACCOUNT}/projects.json", delay=1.0)
        call = json.dumps({"jsonrpc": "2.0", "id": 1, "method": "tools/call",
                           "params": {"name": "basecamp_list_projects", "arguments": {}}}).encode()
        ping = b'{"jsonrpc":"2.0","id":2,"method":"ping"}'
        head = b"POST /mcp HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\nContent-Length: %d\r\n\r\n"
        with self.srv.raw_socket(timeout=15) as s:
            s.sendall(head % len(call) + call + head % len(ping) + ping)
            s.shutdown(socket.SHUT_WR)
            first, second = read_one(s), read_one(s)
        result = json.loads(first)["result"]
        self.assertFalse(result["isError"], result)
        self.assertIn("Kept", result["content"][0]["text"])
        self.assertEqual(second, b'{"jsonrpc":"2.0","id":2,"result":{}}\n')


if __name__ == "__main__":
    unittest.main()
