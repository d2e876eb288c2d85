"""What holds a thread, through the real binary: kept-alive connections that wait for their next
request hold none; a tool call waiting on Basecamp holds up no other connection, and the tool
calls of different requests wait on Basecamp side by side."""

import json
import socket
import time
import unittest

from harness import ServerTestCase, read_head
from report_fixtures import ACCOUNT, ReportCase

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


if __name__ == "__main__":
    unittest.main()
