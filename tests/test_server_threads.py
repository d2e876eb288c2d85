"""What holds a thread or a descriptor, through the real binary: kept-alive connections that wait
for their next request hold no thread, and give way when descriptors run out; a tool call waiting
on Basecamp holds up no other connection, the tool calls of different requests wait on Basecamp
side by side, and a call that runs too long is cut at its deadline with an error."""

import json
import resource
import socket
import time
import unittest

from fake_basecamp import FakeBasecamp
from harness import Server, ServerTestCase, read_head
from report_fixtures import ACCOUNT, ReportCase, project_entry, start_server

PROJECTS = f"/{ACCOUNT}/projects.json"
CALL = json.dumps({"jsonrpc": "2.0", "id": 1, "method": "tools/call",
                   "params": {"name": "basecamp_list_projects", "arguments": {}}}).encode()
HEALTH = b"GET /health HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"


def start_call(srv):
    s = srv.raw_socket(timeout=15)
    s.sendall(b"POST /mcp HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: %d\r\n\r\n" % len(CALL) + CALL)
    return s


class IdleConnectionsTest(ServerTestCase):
    COUNT = 300

    def test_idle_kept_alive_connections_hold_no_thread(self):
        self.srv.request("GET", "/health")
        threads_before = self.srv.status("Threads")
        sockets = []
        try:
            for _ in range(self.COUNT):
                s = self.srv.raw_socket(timeout=10)
                sockets.append(s)
                s.sendall(HEALTH)
                status_line, headers = read_head(s)
                s.recv(int(headers["content-length"]), socket.MSG_WAITALL)
                self.assertEqual(status_line, "HTTP/1.1 200 OK")
            self.assertEqual(self.srv.status("Threads"), threads_before)
            self.assertEqual(self.srv.request("GET", "/health").status, 200)
        finally:
            for s in sockets:
                s.close()


class WaitingToolCallTest(ReportCase):
    def wait_for(self, condition, timeout=10):
        deadline = time.monotonic() + timeout
        while not condition() and time.monotonic() < deadline:
            time.sleep(0.02)
        return condition()

    def test_a_tool_call_waiting_on_basecamp_holds_up_no_one(self):
        stall = self.fb.fault(PROJECTS, stall=30)
        with start_call(self.srv) as call:
            self.assertTrue(stall.hit.wait(10), "the tool call never reached Basecamp")
            # Served while the call waits: on new connections and on kept-alive ones alike.
            conn = self.srv.connect()
            self.addCleanup(conn.close)
            for _ in range(3):
                self.assertEqual(self.srv.request("GET", "/health", conn=conn).status, 200)
                status, doc = self.srv.rpc("tools/list")
                self.assertEqual(status, 200)
                self.assertIn("tools", doc["result"])
            self.assertFalse(stall.client_gone.is_set())
        self.assertTrue(stall.client_gone.wait(10), "the waiting call was not cancelled")

    def test_tool_calls_of_different_requests_wait_side_by_side(self):
        stall = self.fb.fault(PROJECTS, stall=30)
        calls = [start_call(self.srv) for _ in range(4)]
        try:
            self.assertTrue(self.wait_for(lambda: stall.count >= 4), f"{stall.count} calls reached Basecamp")
        finally:
            for s in calls:
                s.close()
        self.assertTrue(stall.client_gone.wait(10))


class DescriptorLimitTest(unittest.TestCase):
    LIMIT = 64
    CONNECTIONS = 100  # more than the server has descriptors for

    def test_the_soft_limit_is_raised_to_the_hard_one(self):
        hard = resource.getrlimit(resource.RLIMIT_NOFILE)[1]
        if hard <= self.LIMIT:
            self.skipTest(f"the hard limit of open files is {hard}")
        srv = Server(prefix=["sh", "-c", f'ulimit -Sn {self.LIMIT} && exec "$0"']).start()
        self.addCleanup(srv.stop)
        self.assertIn(f"Open files: limit raised from {self.LIMIT} to {hard}", srv.log_messages())
        with open(f"/proc/{srv.proc.pid}/limits") as f:
            line = next(l for l in f if l.startswith("Max open files"))
        self.assertEqual(line.split()[3:5], [str(hard), str(hard)])

    def test_idle_connections_make_room_for_a_new_request(self):
        # The hard limit too: the server raises its soft limit as far as the hard one allows.
        srv = Server(prefix=["sh", "-c", f'ulimit -n {self.LIMIT} && exec "$0"']).start()
        self.addCleanup(srv.stop)
        sockets = []
        try:
            for n in range(self.CONNECTIONS):
                s = srv.raw_socket(timeout=10)
                sockets.append(s)
                s.sendall(HEALTH)
                status_line, headers = read_head(s)
                s.recv(int(headers["content-length"]), socket.MSG_WAITALL)
                self.assertEqual(status_line, "HTTP/1.1 200 OK", f"connection {n}")
            # Every one of them stays open on this side, idle after its answer.
            self.assertEqual(srv.request("GET", "/health").status, 200)
        finally:
            for s in sockets:
                s.close()
        self.assertRegex(srv.log_text(), r"Accept error: .*; closing \d+ idle connections")


class DeadlineTest(unittest.TestCase):
    def server(self, **env):
        fb = FakeBasecamp().start()
        self.addCleanup(fb.stop)
        fb.set_pages(PROJECTS, [[project_entry(1, "One")]])
        srv = start_server(fb, TOOL_CALL_TIMEOUT="3s", **env)
        self.addCleanup(srv.stop)
        return fb, srv

    def test_a_call_still_waiting_on_basecamp_answers_at_the_deadline(self):
        fb, srv = self.server()
        stall = fb.fault(PROJECTS, stall=60)
        self.assertEqual(srv.call_tool("basecamp_list_projects"),
                         ("Error: Basecamp did not answer within 3s; try a smaller request", True))
        self.assertTrue(stall.client_gone.wait(10), "the request to Basecamp was not cancelled")
        fb.clear_faults()
        text, is_error = srv.call_tool("basecamp_list_projects")
        self.assertFalse(is_error, text)

    def test_a_call_waiting_for_its_turn_answers_at_the_deadline(self):
        fb, srv = self.server(BASECAMP_RATE_LIMIT="1/1m")
        self.assertFalse(srv.call_tool("basecamp_list_projects")[1])
        self.assertEqual(srv.call_tool("basecamp_list_projects"),
                         ("Error: Basecamp did not answer within 3s; try a smaller request", True))
        self.assertEqual(len(fb.requests_to(PROJECTS)), 1)

    def test_a_bad_setting_stops_the_server_with_a_clear_message(self):
        for value in ("fifty", "0s", "55", "111s"):
            with self.subTest(value=value):
                srv = Server(env={"TOOL_CALL_TIMEOUT": value}).spawn()
                self.addCleanup(srv.stop)
                self.assertEqual(srv.wait_exit(), 1)
                self.assertIn(f'TOOL_CALL_TIMEOUT: expected a duration up to 1m50s such as 55s or 1500ms; got "{value}"',
                              srv.log_text())


if __name__ == "__main__":
    unittest.main()
