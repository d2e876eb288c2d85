"""A tool call as fast as Basecamp allows, with the same text: reads that do not depend on each
other overlap, the snapshot reads nothing twice, a repeated read is asked conditionally and a 304
serves the same text, per connected account; a call whose client leaves stops its reads, and no
more than six requests are ever under way."""

import json
import threading
import time
import unittest

from fake_accounts import young_project
from fake_basecamp import FakeBasecamp
from harness import Server
from report_fixtures import ACCOUNT, TOKEN, TZ_NAME

YOUNG = 31
SNAPSHOT = "basecamp_project_status"
RECORDINGS = f"/{ACCOUNT}/projects/recordings.json"
TIMELINE = f"/{ACCOUNT}/projects/{YOUNG}/timeline.json"


def board_path(fb):
    """The young project's message board document, wherever its dock says it is."""
    return next(r.path for r in fb.requests if "/message_boards/" in r.path)


def walked_project(fb, pid, lists):
    """A project whose history is too long to read whole: its `lists` lists are walked, each with
    two open to-dos."""
    history = [{"content": f"Done {k}", "completed": True} for k in range(2300)]
    todolists = [{"name": f"Stream {n}", "todos": [{"content": f"Task {n}.{k}"} for k in range(2)]}
                 for n in range(lists)]
    todolists[0]["todos"] += history
    return fb.add_project(ACCOUNT, {"id": pid, "name": f"Walked {pid}", "todolists": todolists})


class SpeedCase(unittest.TestCase):
    def setUp(self):
        self.fb = FakeBasecamp().start()
        self.addCleanup(self.fb.stop)
        self.young = young_project(self.fb, ACCOUNT, "Young", pid=YOUNG)

    def server(self, token=TOKEN, **env):
        srv = Server(fake=self.fb, token=token, env={"TZ": TZ_NAME, **env}).start()
        self.addCleanup(srv.stop)
        return srv

    def snapshot(self, srv, pid=YOUNG):
        text, is_error = srv.call_tool(SNAPSHOT, {"project_id": pid})
        self.assertFalse(is_error, text)
        return text

    def api_requests(self):
        return [r for r in self.fb.requests if not r.path.startswith("/authorization")]


class SideBySideTest(SpeedCase):
    def test_the_snapshots_sections_are_read_at_the_same_time(self):
        srv = self.server()
        self.fb.latency = 0.3
        self.snapshot(srv)
        board = self.fb.requests_to(board_path(self.fb))[0]
        timeline = self.fb.requests_to(TIMELINE)[0]
        todos = self.fb.requests_to(RECORDINGS)[0]
        for one, other in ((board, timeline), (board, todos), (timeline, todos)):
            self.assertLess(one.arrived, other.answered, (one.target, other.target))
            self.assertLess(other.arrived, one.answered, (one.target, other.target))

    def test_a_snapshot_reads_each_address_once_and_stays_under_the_limit(self):
        walked = walked_project(self.fb, 32, lists=12)
        srv = self.server()
        for pid in (YOUNG, walked["id"]):
            with self.subTest(project=pid):
                self.fb.clear_requests()
                self.snapshot(srv, pid)
                targets = [r.target for r in self.api_requests()]
                self.assertLess(len(targets), 50)
                self.assertEqual(len(set(targets)), len(targets), targets)

    def test_under_eight_snapshots_at_once_no_more_than_six_requests_are_under_way(self):
        walked = walked_project(self.fb, 33, lists=12)
        srv = self.server(BASECAMP_RATE_LIMIT="0")
        expected = self.snapshot(srv, walked["id"])
        self.fb.latency = 0.1
        self.fb.max_in_flight = 0
        texts = []

        def call():
            texts.append(srv.call_tool(SNAPSHOT, {"project_id": walked["id"]}))

        threads = [threading.Thread(target=call) for _ in range(8)]
        for t in threads:
            t.start()
        for t in threads:
            t.join(timeout=60)
        self.assertEqual(texts, [(expected, False)] * 8)
        self.assertLessEqual(self.fb.max_in_flight, 6)
        self.assertGreater(self.fb.max_in_flight, 1)  # the bound was put to the test


class ConditionalTest(SpeedCase):
    def test_a_second_snapshot_is_answered_304_with_the_same_text(self):
        cases = [  # BASECAMP_CACHE_MIB, whether the second call asks conditionally
            ("32", True),
            ("0", False),
        ]
        for mib, conditional in cases:
            with self.subTest(cache_mib=mib):
                srv = self.server(BASECAMP_CACHE_MIB=mib)
                self.fb.clear_requests()
                first = self.snapshot(srv)
                self.assertFalse(any(r.headers.get("If-None-Match") for r in self.api_requests()))
                self.fb.clear_requests()
                before = self.fb.not_modified
                self.assertEqual(self.snapshot(srv), first)
                again = self.api_requests()
                asked = [bool(r.headers.get("If-None-Match")) for r in again]
                self.assertEqual(asked, [conditional] * len(again))
                self.assertEqual(self.fb.not_modified - before, len(again) if conditional else 0)
                srv.stop()

    def test_another_connection_sends_no_conditional_header(self):
        self.fb.accounts = [{"id": ACCOUNT, "name": "First", "product": "bc3"}]
        srv = self.server(token=None)
        self.assertEqual(srv.oauth_flow().status, 200)
        first = self.snapshot(srv)
        self.fb.clear_requests()
        self.assertEqual(self.snapshot(srv), first)
        self.assertTrue(all(r.headers.get("If-None-Match") for r in self.api_requests()))
        # Another account whose project names the first one's addresses, then the first account
        # connected anew: neither is asked conditionally.
        other = ACCOUNT + 1
        self.fb.set_json(f"/{other}/projects/{YOUNG}.json", self.young)
        for account in (other, ACCOUNT):
            with self.subTest(account=account):
                self.fb.accounts = [{"id": account, "name": f"Account {account}", "product": "bc3"}]
                self.assertEqual(srv.oauth_flow().status, 200)
                self.fb.clear_requests()
                self.snapshot(srv)
                shared = self.fb.requests_to(f"/{ACCOUNT}/buckets/")
                self.assertTrue(shared)
                self.assertEqual([r.target for r in self.api_requests() if r.headers.get("If-None-Match")], [])


class CancellationTest(SpeedCase):
    def test_a_snapshot_whose_client_leaves_stops_every_read(self):
        srv = self.server()
        self.snapshot(srv)  # learns where the board is
        board = board_path(self.fb)
        stalls = [self.fb.fault(key, stall=30) for key in (RECORDINGS, board, TIMELINE)]
        body = json.dumps({"jsonrpc": "2.0", "id": 1, "method": "tools/call",
                           "params": {"name": SNAPSHOT, "arguments": {"project_id": YOUNG}}}).encode()
        sock = srv.raw_socket()
        sock.sendall(b"POST /mcp HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n"
                     b"Content-Length: %d\r\n\r\n" % len(body) + body)
        for stall in stalls:
            self.assertTrue(stall.hit.wait(10), "the three sections are read at once")
        sock.close()
        for stall in stalls:
            self.assertTrue(stall.client_gone.wait(3), "a read went on after its client left")
        srv.wait_log(r"POST /mcp \d+(\.\d+)?(ms|s)", timeout=5)
        arrived = len(self.fb.requests)
        time.sleep(0.3)
        self.assertEqual(len(self.fb.requests), arrived)
        self.assertEqual(self.fb.in_flight, 0)


if __name__ == "__main__":
    unittest.main()
