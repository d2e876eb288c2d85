"""The Basecamp client against a Basecamp that behaves like the real one: addresses in its data
that point elsewhere or cannot be requested at all, its rate limit with 429 and Retry-After, and
busy answers (502, 503, 504) that are worth a retry."""

import json
import threading
import time
import unittest

from fake_accounts import old_project
from fake_basecamp import FakeBasecamp
from harness import Server
from report_fixtures import ACCOUNT, APP, TOKEN, TZ_NAME, ReportCase, project_entry, todo

PROJECTS = f"/{ACCOUNT}/projects.json"


class AddressTest(ReportCase):
    """Every address Basecamp hands out is fetched only when it lives on the API origin."""

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.elsewhere = FakeBasecamp().start()  # a second service that must never be asked

    @classmethod
    def tearDownClass(cls):
        cls.elsewhere.stop()
        super().tearDownClass()

    def setUp(self):
        super().setUp()
        self.elsewhere.clear_requests()
        # A history too long to read whole: the to-do set and its lists are walked.
        self.todo_project(301, "Addresses", [(3011, [todo(1, "Water the plants")])], history=2300)
        self.serve_project(302, "Board", [self.dock_item("message_board", 3021, 302, "message_boards")])
        self.fb.set_json(f"/{ACCOUNT}/buckets/302/message_boards/3021.json", {"id": 3021, "messages_url": ""})
        self.fb.set_pages(PROJECTS, [[project_entry(1, "One")]])

    def plant(self, field, address):
        """Puts `address` into one field of the fixtures; returns the tool call that reads it."""
        lists_path = f"/{ACCOUNT}/buckets/301/todosets/30100/todolists.json"
        if field == "Link":
            self.fb.set_pages(PROJECTS, [[project_entry(1, "One")]], headers={"Link": f'<{address}>; rel="next"'})
            return "basecamp_list_projects", {}
        if field == "dock url":
            self.serve_project(301, "Addresses", [self.dock_item("todoset", 30100, 301, "todosets", url=address)])
        elif field == "todolists_url":
            self.fb.set_json(f"/{ACCOUNT}/buckets/301/todosets/30100.json", {"id": 30100, "todolists_url": address})
        elif field in ("list url", "todos_url"):
            key = "url" if field == "list url" else "todos_url"
            self.fb.set_pages(lists_path, [[{"id": 3011, "title": "L", key: address}]])
        elif field == "messages_url":
            self.fb.set_json(f"/{ACCOUNT}/buckets/302/message_boards/3021.json", {"id": 3021, "messages_url": address})
            return "basecamp_get_recent_messages", {"project_id": 302}
        return "basecamp_get_open_todos", {"project_id": 301}

    def assertRefused(self, field, address):
        tool, arguments = self.plant(field, address)
        # A project's only list whose to-dos cannot be read fails the call with its error. Messages
        # are asked for newest first.
        if field == "messages_url":
            address += ("&" if "?" in address else "?") + "sort=created_at&direction=desc"
        self.assertEqual(self.fails(tool, **arguments), f"Error: GET {address}: outside the Basecamp API {self.origin}")

    FIELDS = ["Link", "dock url", "todolists_url", "list url", "todos_url", "messages_url"]

    def test_addresses_on_another_origin_are_never_requested(self):
        other = self.elsewhere.origin
        port = other.rsplit(":", 1)[1]
        addresses = [other + f"/{ACCOUNT}/projects.json?page=2",  # another port on the same host
                     f"http://localhost:{port}/{ACCOUNT}/x.json",  # another host name
                     "https" + self.origin[4:] + "/x.json"]       # another scheme
        for field in self.FIELDS:
            for address in addresses:
                with self.subTest(field=field, address=address):
                    self.setUp()
                    self.assertRefused(field, address)
        self.assertEqual(self.elsewhere.requests, [])
        for request in self.fb.requests:  # the token went only to the API origin
            self.assertIn(request.path.split("/")[1], (str(ACCOUNT), "authorization.json"))

    def test_same_origin_spelled_differently_is_fetched(self):
        port = self.origin.rsplit(":", 1)[1]
        for origin in (self.origin.replace("http://", "HTTP://"), f"http://127.0.0.1:{port}"):
            with self.subTest(origin):
                tool, arguments = self.plant("todolists_url",
                                             origin + f"/{ACCOUNT}/buckets/301/todosets/30100/todolists.json")
                self.assertIn("Water the plants", self.ok(tool, **arguments))

    def test_an_address_that_cannot_be_requested_spoils_nothing(self):
        bad = [f"/{ACCOUNT}/projects.json?page=2", self.origin + "/a b.json", "http://127.0.0.1:99999/x",
               "http://[::1", "ftp://127.0.0.1/x", "file:///etc/passwd"]
        for field in self.FIELDS:
            for address in bad:
                with self.subTest(field=field, address=address):
                    self.setUp()
                    self.assertRefused(field, address)
                    self.setUp()  # the fixtures as they were: every later request must work
                    self.assertIn("Water the plants", self.ok("basecamp_get_open_todos", project_id=301))
                    self.assertTrue(self.ok("basecamp_list_projects").startswith("Projects (1):\n- One"))


def busy_then(answers, final):
    """A handler answering each of `answers` (status, headers) once, in order, then `final`."""
    remaining = list(answers)
    lock = threading.Lock()

    def handle(_request):
        with lock:
            if remaining:
                status, headers = remaining.pop(0)
                return status, f"busy {status}\n", headers
        return 200, final, None
    return handle


class RetryTest(ReportCase):
    PAGE = [project_entry(1, "One")]

    def requests(self):
        return [r.target for r in self.fb.requests if r.path == PROJECTS]

    def test_busy_answers_are_retried(self):
        cases = [  # name, answers before success, requests expected, least seconds between first and last
            ("429 with Retry-After: 1", [(429, {"Retry-After": "1"})], 2, 0.9),
            ("503 with Retry-After as a date", [(503, {"Retry-After": "Thu, 01 Jan 1970 00:00:00 GMT"})], 2, 0),
            ("429 without Retry-After", [(429, None)], 2, 0.9),
            ("502 then 504", [(502, None), (504, None)], 3, 2.9),
            ("three retries", [(503, {"Retry-After": "0"})] * 3, 4, 0),
        ]
        for name, answers, count, least in cases:
            with self.subTest(name):
                self.fb.clear_requests()
                self.fb.set_handler(PROJECTS, busy_then(answers, self.PAGE))
                started = time.monotonic()
                self.assertEqual(self.ok("basecamp_list_projects"),
                                 f"Projects (1):\n- One [ID 1] — active\n  {APP}/projects/1\n")
                self.assertGreaterEqual(time.monotonic() - started, least)
                self.assertEqual(len(self.requests()), count)

    def test_final_answers_keep_their_error(self):
        cases = [  # name, answers, requests expected, error
            ("retries used up", [(429, {"Retry-After": "0"})] * 4, 4, "Error: Basecamp 429 Too Many Requests: busy 429\n"),
            ("a wait beyond the minute", [(429, {"Retry-After": "61"})], 1,
             "Error: Basecamp 429 Too Many Requests: busy 429\n"),
            ("500 is not retried", [(500, None)], 1, "Error: Basecamp 500 Internal Server Error: busy 500\n"),
            ("404 is not retried", [(404, {"Retry-After": "0"})], 1, "Error: Basecamp 404 Not Found: busy 404\n"),
        ]
        for name, answers, count, error in cases:
            with self.subTest(name):
                self.fb.clear_requests()
                self.fb.set_handler(PROJECTS, busy_then(answers, self.PAGE))
                self.assertEqual(self.fails("basecamp_list_projects"), error)
                self.assertEqual(len(self.requests()), count)

    def test_documents_are_retried_too(self):
        self.serve_project(401, "Doc", [])
        doc = self.fb.requests  # noqa: F841 (clear below)
        self.fb.clear_requests()
        self.fb.set_handler(f"/{ACCOUNT}/projects/401.json",
                            busy_then([(503, {"Retry-After": "0"})], {"id": 401, "name": "Doc", "dock": []}))
        self.assertEqual(self.ok("basecamp_get_open_todos", project_id=401), "Doc — 0 open to-dos\nNo matching to-dos found.\n")
        self.assertEqual(len(self.fb.requests_to(f"/{ACCOUNT}/projects/401.json")), 2)

    def test_a_client_that_leaves_ends_the_wait(self):
        self.fb.set_handler(PROJECTS, busy_then([(429, {"Retry-After": "30"})], self.PAGE))
        body = json.dumps({"jsonrpc": "2.0", "id": 1, "method": "tools/call",
                           "params": {"name": "basecamp_list_projects", "arguments": {}}}).encode()
        sock = self.srv.raw_socket()
        sock.sendall(b"POST /mcp HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n"
                     b"Content-Length: %d\r\n\r\n" % len(body) + body)
        self.assertEqual(len(self.fb.wait_for(PROJECTS)), 1)
        time.sleep(0.2)  # the server is now waiting out the 30 seconds
        sock.close()
        # The call ends (and is logged) long before the 30 seconds are over; no retry is sent.
        self.srv.wait_log(r"POST /mcp \d+(\.\d+)?(ms|s)", timeout=5)
        time.sleep(0.3)
        self.assertEqual(len(self.requests()), 1)


class RateLimitTest(unittest.TestCase):
    """A fake that enforces a small limit, and a server told the same limit. The old project's
    to-dos take 24 requests."""

    OPEN = 60

    def setUp(self):
        self.fb = FakeBasecamp().start()
        self.addCleanup(self.fb.stop)
        old_project(self.fb, ACCOUNT, "Big", pid=77)

    def server(self, limit):
        srv = Server(fake=self.fb, token=TOKEN, env={"TZ": TZ_NAME, "BASECAMP_RATE_LIMIT": limit}).start()
        self.addCleanup(srv.stop)
        return srv

    def open_todos(self, srv):
        text, is_error = srv.call_tool("basecamp_get_open_todos", {"project_id": 77})
        self.assertFalse(is_error, text)
        return text

    def test_reports_are_complete_under_the_limit(self):
        self.fb.limit_rate(10, 1.0)
        srv = self.server("10/1s")
        for _ in range(2):
            text = self.open_todos(srv)
            self.assertTrue(text.startswith(f"Big — {self.OPEN} open to-dos\n"), text[:200])
            self.assertEqual(text.count("\n- "), self.OPEN)

    def test_without_pacing_the_retries_still_complete_the_report(self):
        self.fb.limit_rate(10, 1.0)
        srv = self.server("0")
        text = self.open_todos(srv)
        self.assertTrue(text.startswith(f"Big — {self.OPEN} open to-dos\n"), text[:200])
        self.assertGreater(self.fb.refused, 0)  # the fake did push back, and nothing was lost

    def test_a_bad_setting_stops_the_server_with_a_clear_message(self):
        srv = Server(fake=self.fb, env={"BASECAMP_RATE_LIMIT": "fifty"}).spawn()
        self.addCleanup(srv.stop)
        self.assertEqual(srv.wait_exit(), 1)
        self.assertIn("BASECAMP_RATE_LIMIT", srv.log_text())
        self.assertIn("50/10s", srv.log_text())


class AbandonedCallsTest(unittest.TestCase):
    """Calls that leave while they wait for their turn take no turn from the calls that stay."""

    CALLS = 100

    def test_a_fresh_call_after_a_hundred_abandoned_ones_is_served(self):
        fb = FakeBasecamp().start()
        self.addCleanup(fb.stop)
        fb.set_pages(PROJECTS, [[project_entry(1, "One")]])
        srv = Server(fake=fb, token=TOKEN, env={"TZ": TZ_NAME, "BASECAMP_RATE_LIMIT": "5/1s"}).start()
        self.addCleanup(srv.stop)
        body = json.dumps({"jsonrpc": "2.0", "id": 1, "method": "tools/call",
                           "params": {"name": "basecamp_list_projects", "arguments": {}}}).encode()
        head = b"POST /mcp HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: %d\r\n\r\n" % len(body)
        sockets = []
        try:
            for _ in range(self.CALLS):
                sockets.append(srv.raw_socket(timeout=15))
                sockets[-1].sendall(head + body)
            # The first window's five go at once; every other call waits for a turn, then leaves.
            fb.wait_for(PROJECTS, n=5)
        finally:
            for s in sockets:
                s.close()
        self.wait_until_logged(srv, self.CALLS)
        sent = len(fb.requests_to(PROJECTS))
        self.assertLess(sent, 15, "abandoned calls went on sending")
        # The next call waits at most for the window that is under way; the harness gives up on
        # an answer after 10 s (with every abandoned turn kept, it would come after about 24 s).
        text, is_error = srv.call_tool("basecamp_list_projects")
        self.assertFalse(is_error, text)
        self.assertEqual(len(fb.requests_to(PROJECTS)), sent + 1)

    def wait_until_logged(self, srv, calls, timeout=20):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            if sum(1 for m in srv.log_messages() if m.startswith("POST /mcp ")) >= calls:
                return
            time.sleep(0.05)
        self.fail("the abandoned calls did not end:\n" + srv.log_text()[-2000:])


if __name__ == "__main__":
    unittest.main()
