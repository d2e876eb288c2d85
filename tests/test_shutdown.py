"""Stopping through the real binary: SIGTERM and SIGINT stop accepting, let the requests in
flight finish for up to 5 seconds, cancel those still running (they are answered with an error)
and exit with status 0, also when the server is process 1."""

import json
import os
import signal
import socket
import subprocess
import time
import unittest

from fake_basecamp import FakeBasecamp
from harness import Server, read_head
from report_fixtures import ACCOUNT, TOKEN, project_entry

PROJECTS = f"/{ACCOUNT}/projects.json"
CALL = json.dumps({"jsonrpc": "2.0", "id": 1, "method": "tools/call",
                   "params": {"name": "basecamp_list_projects", "arguments": {}}}).encode()


def send_call(srv):
    s = srv.raw_socket(timeout=15)
    s.sendall(b"POST /mcp HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: %d\r\n\r\n" % len(CALL) + CALL)
    return s


def refused(port):
    try:
        socket.create_connection(("127.0.0.1", port), timeout=2).close()
        return False
    except ConnectionRefusedError:
        return True


class StopTest(unittest.TestCase):
    def test_an_idle_server_exits_0_on_sigterm_and_sigint(self):
        for signum in [signal.SIGTERM, signal.SIGINT]:
            with self.subTest(signal=signum.name), Server() as srv:
                conn = srv.connect()  # an idle kept-alive connection does not hold the stop up
                self.assertEqual(srv.request("GET", "/health", conn=conn).status, 200)
                srv.proc.send_signal(signum)
                self.assertEqual(srv.wait_exit(timeout=10), 0)
                conn.close()
                self.assertIn("Stopping: no new connections; waiting for the requests in flight",
                              srv.log_messages())

    def test_a_request_in_flight_finishes_and_new_connections_are_refused(self):
        with FakeBasecamp() as fb, Server(fake=fb, token=TOKEN) as srv:
            fb.set_pages(PROJECTS, [[project_entry(1, "Finished")]])
            fault = fb.fault(PROJECTS, delay=1.5)
            with send_call(srv) as s:
                self.assertTrue(fault.hit.wait(10), "the tool call never reached Basecamp")
                srv.proc.send_signal(signal.SIGTERM)
                srv.wait_log(r"Stopping: .*")
                self.assertTrue(refused(srv.port), "a connection was accepted after the stop")
                status_line, headers = read_head(s)
                body = s.recv(int(headers["content-length"]), socket.MSG_WAITALL)
            self.assertEqual(status_line, "HTTP/1.1 200 OK")
            self.assertEqual(headers.get("connection"), "close")
            result = json.loads(body)["result"]
            self.assertFalse(result["isError"], result)
            self.assertIn("Finished", result["content"][0]["text"])
            self.assertEqual(srv.wait_exit(timeout=10), 0)

    def test_a_request_beyond_the_grace_period_is_cancelled_and_answered(self):
        with FakeBasecamp() as fb, Server(fake=fb, token=TOKEN) as srv:
            stall = fb.fault(PROJECTS, stall=60)
            with send_call(srv) as s:
                self.assertTrue(stall.hit.wait(10), "the tool call never reached Basecamp")
                srv.proc.send_signal(signal.SIGTERM)
                status_line, headers = read_head(s)  # answered long before Basecamp's 60 s
                body = s.recv(int(headers["content-length"]), socket.MSG_WAITALL)
            self.assertEqual(status_line, "HTTP/1.1 200 OK")
            self.assertEqual(headers.get("connection"), "close")
            result = json.loads(body)["result"]
            self.assertTrue(result["isError"], result)
            self.assertEqual(srv.wait_exit(timeout=20), 0)
            self.assertIn("Stopped with 1 requests unfinished; cancelling them", srv.log_messages())


def child_of(pid, timeout=10):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        with open(f"/proc/{pid}/task/{pid}/children") as f:
            children = f.read().split()
        if children:
            return int(children[0])
        time.sleep(0.02)
    raise AssertionError("the server process did not start")


class ProcessOneTest(unittest.TestCase):
    WRAPPER = ["unshare", "--user", "--map-root-user", "--pid", "--fork", "--kill-child"]

    def test_sigterm_stops_the_server_as_process_1(self):
        if subprocess.run(self.WRAPPER + ["true"], capture_output=True).returncode != 0:
            self.skipTest("no user and PID namespaces here")
        with Server(prefix=self.WRAPPER) as srv:
            server_pid = child_of(srv.proc.pid)
            with open(f"/proc/{server_pid}/status") as f:
                nspid = [l.split()[1:] for l in f if l.startswith("NSpid:")][0]
            self.assertEqual(nspid[-1], "1", "the server is not process 1 of its namespace")
            os.kill(server_pid, signal.SIGTERM)
            self.assertEqual(srv.wait_exit(timeout=10), 0)


if __name__ == "__main__":
    unittest.main()
