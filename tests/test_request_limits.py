"""Memory per connection and admission before the body, through the real binary: chunk lines and
trailers that never end, callers refused from their header alone, bodies left unread, and the
request log's time for a slow body."""

import re
import select
import socket
import time
import unittest

from harness import ServerTestCase, read_head, read_until_close

KEY = "k3y"
PING = b'{"jsonrpc":"2.0","id":1,"method":"ping"}'
MiB = 1024 * 1024


def post_head(target, length=None, extra=b"", chunked=False):
    framing = b"Transfer-Encoding: chunked\r\n" if chunked else b"Content-Length: %d\r\n" % length
    return b"POST " + target + b" HTTP/1.1\r\nHost: 127.0.0.1\r\n" + framing + extra + b"\r\n"


def send_until_answered(sock, data, filler, limit):
    """Sends data, then filler again and again (at most `limit` bytes in all) until the server
    answers or stops reading. Returns everything it answered, up to its close."""
    sent = 0
    try:
        sock.sendall(data)
        while sent < limit and not select.select([sock], [], [], 0)[0]:
            sock.sendall(filler)
            sent += len(filler)
    except (BrokenPipeError, ConnectionResetError, socket.timeout):
        pass
    return read_until_close(sock)


class ChunkLimitTest(ServerTestCase):
    def test_endless_chunk_line_or_trailer_is_refused_and_memory_stays_flat(self):
        filler = b"a" * 65536
        cases = [  # name, target, bytes after the header, answers allowed
            ("chunk extension to /mcp", b"/mcp", b"1;x=", (b"431",)),
            ("trailer to /mcp", b"/mcp", b"1\r\nx\r\n0\r\nX-Trailer: ", (b"431",)),
            ("chunk extension to /health", b"/health", b"1;x=", (b"431", b"200")),
            ("trailer after an empty body", b"/nowhere", b"0\r\nX-Trailer: ", (b"431", b"404")),
        ]
        peak_before = self.srv.status("VmHWM")
        for name, target, start, statuses in cases:
            with self.subTest(name), self.srv.raw_socket(timeout=10) as s:
                answer = send_until_answered(s, post_head(target, chunked=True) + start, filler, 16 * MiB)
                self.assertRegex(answer[:13], rb"^HTTP/1\.1 (%s) " % b"|".join(statuses), answer[:200])
                self.assertIn(b"connection: close", answer.lower())
        # Each connection kept at most its bounded buffer, not the megabytes sent.
        self.assertLess(self.srv.status("VmHWM") - peak_before, 8 * 1024)
        self.assertEqual(self.srv.request("GET", "/health").status, 200)


class AdmissionBeforeBodyTest(ServerTestCase):
    server_env = {"MCP_API_KEY": KEY}

    def test_refused_callers_are_answered_from_the_header(self):
        foreign = b"Origin: http://evil.test\r\nAuthorization: Bearer " + KEY.encode() + b"\r\n"
        expect = b"Expect: 100-continue\r\n"
        cases = [  # name, extra header lines, body bytes sent before reading, status, reply body
            ("no key, waiting for 100 Continue", expect, 0, 401, b'{"error":"unauthorized"}\n'),
            ("no key, half the body sent", b"", MiB, 401, b'{"error":"unauthorized"}\n'),
            ("wrong key, nothing sent", b"Authorization: Bearer nope\r\n", 0, 401, b'{"error":"unauthorized"}\n'),
            ("foreign origin, waiting for 100 Continue", foreign + expect, 0, 403, b'{"error":"forbidden origin"}\n'),
            ("foreign origin, half the body sent", foreign, MiB, 403, b'{"error":"forbidden origin"}\n'),
        ]
        for name, extra, sent, status, body in cases:
            with self.subTest(name), self.srv.raw_socket(timeout=10) as s:
                s.sendall(post_head(b"/mcp", 2 * MiB - 1, extra) + b"x" * sent)
                status_line, headers = read_head(s)
                self.assertEqual(status_line.split(" ")[1], str(status), "no final answer before the body")
                self.assertEqual(headers.get("connection"), "close")
                rest = read_until_close(s)
                self.assertEqual(rest, body)

    def test_a_short_body_of_a_refused_caller_is_dropped_and_the_connection_kept(self):
        with self.srv.raw_socket(timeout=10) as s:
            s.sendall(post_head(b"/mcp", len(PING)) + PING + b"GET /health HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n")
            first, first_headers = read_head(s)
            s.recv(int(first_headers["content-length"]), socket.MSG_WAITALL)
            second, _ = read_head(s)
        self.assertEqual(first, "HTTP/1.1 401 Unauthorized")
        self.assertNotEqual(first_headers.get("connection"), "close")
        self.assertEqual(second, "HTTP/1.1 200 OK")

    def test_uploads_of_refused_callers_are_never_kept(self):
        peak_before = self.srv.status("VmHWM")
        sockets = [self.srv.raw_socket(timeout=10) for _ in range(8)]
        try:
            for s in sockets:
                s.sendall(post_head(b"/mcp", 2 * MiB - 1))
            answers = [send_until_answered(s, b"", b"x" * 65536, 2 * MiB - 1) for s in sockets]
        finally:
            for s in sockets:
                s.close()
        for answer in answers:
            self.assertTrue(answer.startswith(b"HTTP/1.1 401 "), answer[:80])
        self.assertLess(self.srv.status("VmHWM") - peak_before, 8 * 1024)

    def logged_posts(self):
        return [m for m in self.srv.log_messages() if m.startswith("POST /mcp ")]

    def test_the_logged_time_includes_reading_the_body(self):
        body = b'{"jsonrpc":"2.0","id":"slow","method":"ping"}'
        logged_before = self.logged_posts()
        pieces = [body[i:i + 12] for i in range(0, len(body), 12)]
        with self.srv.raw_socket(timeout=10) as s:
            s.sendall(post_head(b"/mcp?key=" + KEY.encode(), len(body)))
            for piece in pieces:
                time.sleep(1.2 / len(pieces))
                s.sendall(piece)
            status_line, _ = read_head(s)
        self.assertEqual(status_line, "HTTP/1.1 200 OK")
        deadline = time.monotonic() + 5
        while len(self.logged_posts()) == len(logged_before) and time.monotonic() < deadline:
            time.sleep(0.02)
        m = re.fullmatch(r"POST /mcp (\d+(?:\.\d+)?)(ms|s)", self.logged_posts()[-1])
        seconds = float(m.group(1)) / (1000 if m.group(2) == "ms" else 1)
        self.assertGreaterEqual(seconds, 1.1, m.group(0))


if __name__ == "__main__":
    unittest.main()
