"""The Basecamp API client through the tools, against the fake Basecamp: pagination and page limits,
Link headers, error texts, status codes, decoding of answers and records, transport faults and
cancellation, odd text in the content, the conversion of tool arguments, and connection reuse."""

import json
import time
import unittest

from fake_basecamp import FakeBasecamp, stamp
from report_fixtures import (ACCOUNT, APP, UA, ReportCase, project_entry, start_server, today, todo)

PROJECTS = f"/{ACCOUNT}/projects.json"
PAGE_LIMIT = 20 * 1024 * 1024


def entry(pid, name, status="active"):
    return f"- {name} [ID {pid}] — {status}\n  {APP}/projects/{pid}\n"


class PaginationTest(ReportCase):
    def test_three_linked_pages_in_order(self):
        pages = [[project_entry(1, "One"), project_entry(2, "Two")], [project_entry(3, "Three")],
                 [project_entry(4, "Four", "archived")]]
        self.fb.set_pages(PROJECTS, pages)
        self.assertEqual(self.ok("basecamp_list_projects", status=""),
                         "Projects (4):\n" + entry(1, "One") + entry(2, "Two") + entry(3, "Three")
                         + entry(4, "Four", "archived"))
        self.assertEqual(self.targets(), [PROJECTS, PROJECTS + "?page=2", PROJECTS + "?page=3"])

    def test_page_limits(self):
        pid = 101
        self.fb.set_json(f"/{ACCOUNT}/buckets/{pid}/message_boards/1012.json",
                         {"messages_url": self.api(f"/buckets/{pid}/message_boards/1012/messages.json")})
        lists_path = f"/{ACCOUNT}/buckets/{pid}/todosets/{pid * 100}/todolists.json"
        list_doc = {"id": 1011, "todos_url": self.api(f"/buckets/{pid}/todolists/1011/todos.json")}
        cases = [  # name, tool, path, pages served, pages read, page maker
            ("projects", "basecamp_list_projects", PROJECTS, 6, 5, lambda i: project_entry(1000 + i, f"P{i}")),
            ("timeline", "basecamp_get_recent_activity", f"/{ACCOUNT}/projects/{pid}/timeline.json", 6, 5,
             lambda i: {"id": i, "title": f"e{i}", "creator": {"name": "Bo"}, "created_at": stamp(i + 1)}),
            ("messages", "basecamp_get_recent_messages", f"/{ACCOUNT}/buckets/{pid}/message_boards/1012/messages.json",
             6, 5, lambda i: {"id": i, "subject": f"m{i}", "created_at": f"2024-03-01T00:00:{i:02d}Z"}),
            ("to-do lists", "basecamp_get_open_todos", lists_path, 11, 10, lambda i: dict(list_doc, id=i)),
            ("to-dos", "basecamp_get_open_todos", f"/{ACCOUNT}/buckets/{pid}/todolists/1011/todos.json", 11, 10,
             lambda i: todo(i, f"t{i}", "2030-01-01")),
        ]
        for name, tool, path, served, read, make in cases:
            with self.subTest(name):
                # One list, no to-dos, and a history too long to read whole: the lists are walked.
                self.todo_project(pid, "Paged", [(1011, [])], history=2300)
                self.serve_project(pid, "Paged", [self.dock_item("todoset", pid * 100, pid, "todosets"),
                                                  self.dock_item("message_board", 1012, pid, "message_boards")])
                self.fb.set_generated_pages(path, served, 2, make)
                self.fb.clear_requests()
                self.ok(tool, project_id=pid, status="", limit=1000)
                requested = [r.target for r in self.fb.requests if r.path == path]
                self.assertEqual(len(requested), read, requested)
                self.assertEqual(requested[-1].rsplit("page=", 1)[1], str(read))

    def test_every_page_counts_before_the_limit(self):
        self.fb.set_generated_pages(PROJECTS, 6, 2, lambda i: project_entry(1000 + i, f"P{i}"))
        text = self.ok("basecamp_list_projects", status="", limit=1000)
        self.assertTrue(text.startswith("Projects (10):\n"), text)
        self.assertIn(entry(1009, "P9"), text)
        self.assertNotIn("P10", text)


class LinkHeaderTest(ReportCase):
    def test_link_variants(self):
        o = self.origin
        nxt = f"{o}{PROJECTS}?page=2"
        cases = [  # name, Link value (None: no header), page 2 requested
            ("prev then next", f'<{o}{PROJECTS}?page=0>; rel="prev", <{nxt}>; rel="next"', True),
            ("next then prev", f'<{nxt}>; rel="next", <{o}{PROJECTS}?page=0>; rel="prev"', True),
            ("next without brackets, then a proper next", f'{o}/elsewhere; rel="next", <{nxt}>; rel="next"', True),
            ("blanks inside the brackets", f'<  {nxt}\t >; rel="next"', True),
            ("rel=next without quotes", f"<{nxt}>; rel=next", False),
            ("rel=\"NEXT\" in capitals", f'<{nxt}>; rel="NEXT"', False),
            ("blanks around =", f'<{nxt}>; rel = "next"', False),
            ("> before <", f'x> <{nxt}>; rel="next"', False),
            ("only a prev link", f'<{nxt}>; rel="prev"', False),
            ("no Link header", None, False),
        ]
        for name, link, followed in cases:
            with self.subTest(name):
                def answer(req, link=link):
                    if req.query.get("page") == ["2"]:
                        return 200, [project_entry(2, "Second")], None
                    return 200, [project_entry(1, "First")], None if link is None else {"Link": link}

                self.fb.set_handler(PROJECTS, answer)
                self.fb.clear_requests()
                text = self.ok("basecamp_list_projects")
                if followed:
                    self.assertEqual(text, "Projects (2):\n" + entry(1, "First") + entry(2, "Second"))
                    self.assertEqual(self.targets(), [PROJECTS, PROJECTS + "?page=2"])
                else:
                    self.assertEqual(text, "Projects (1):\n" + entry(1, "First"))
                    self.assertEqual(self.targets(), [PROJECTS])

    def test_next_address_is_used_unchanged(self):
        self.fb.set_handler(PROJECTS, lambda req: (200, [project_entry(1, "First")],
                                                   {"Link": f'<{PROJECTS}?page=2>; rel="next"'}))
        text = self.fails("basecamp_list_projects")
        self.assertTrue(text.startswith("Error: "), text)
        self.assertEqual(self.targets(), [PROJECTS])


class ErrorTextTest(ReportCase):
    BODY = "".join(f"{i:05d}|" for i in range(1700)).encode()  # 10,200 distinct bytes

    def test_document_error_keeps_8192_bytes(self):
        self.fb.set_raw(f"/{ACCOUNT}/projects/201.json", 404, self.BODY, {"Content-Type": "text/plain"})
        self.assertEqual(self.fails("basecamp_get_open_todos", project_id=201),
                         "Error: Basecamp 404 Not Found: " + self.BODY[:8192].decode())

    def test_page_error_keeps_8192_bytes(self):
        self.fb.set_raw(PROJECTS, 500, self.BODY, {"Content-Type": "text/plain"})
        self.assertEqual(self.fails("basecamp_list_projects"),
                         "Error: Basecamp 500 Internal Server Error: " + self.BODY[:8192].decode())

    def test_status_codes(self):
        # Without ETags nothing is kept, so the 304 below answers a request that asked nothing.
        self.fb.etags = False
        self.addCleanup(setattr, self.fb, "etags", True)
        doc = json.dumps({"id": 202, "name": "Odd", "dock": []}).encode()
        page = json.dumps([project_entry(2, "Two")]).encode()
        empty = "Odd — 0 open to-dos\nNo matching to-dos found.\n"
        cases = [  # name, status, reason, body, document text, page text
            ("299 is a success", 299, None, None, empty, "Projects (1):\n" + entry(2, "Two")),
            ("200 with another reason", 200, "Fine", None, empty, "Projects (1):\n" + entry(2, "Two")),
            ("custom reason phrase", 403, "Go Away Please", b'{"error":"nope"}',
             'Error: Basecamp 403 Go Away Please: {"error":"nope"}',
             'Error: Basecamp 403 Go Away Please: {"error":"nope"}'),
            ("300", 300, None, b"choose", "Error: Basecamp 300 Multiple Choices: choose",
             "Error: Basecamp 300 Multiple Choices: choose"),
            ("304", 304, None, b"", "Error: Basecamp 304 Not Modified: ", "Error: Basecamp 304 Not Modified: "),
            ("401", 401, None, b"HTTP Token: Access denied.\n", "Error: Basecamp 401 Unauthorized: HTTP Token: "
             "Access denied.\n", "Error: Basecamp 401 Unauthorized: HTTP Token: Access denied.\n"),
            ("429 with empty body", 429, None, b"", "Error: Basecamp 429 Too Many Requests: ",
             "Error: Basecamp 429 Too Many Requests: "),
        ]
        for name, status, reason, body, doc_text, page_text in cases:
            with self.subTest(name):
                self.fb.set_raw(f"/{ACCOUNT}/projects/202.json", status, doc if body is None else body,
                                {"Content-Type": "application/json"}, reason=reason)
                self.fb.set_raw(PROJECTS, status, page if body is None else body,
                                {"Content-Type": "application/json"}, reason=reason)
                text, is_error = self.call("basecamp_get_open_todos", {"project_id": 202})
                self.assertEqual((text, is_error), (doc_text, doc_text.startswith("Error: ")))
                text, is_error = self.call("basecamp_list_projects", {})
                self.assertEqual((text, is_error), (page_text, page_text.startswith("Error: ")))


class DecodingTest(ReportCase):
    def assertDecoderError(self, text):
        self.assertTrue(text.startswith("Error: "), text)
        self.assertFalse(text.startswith("Error: Basecamp "), text)

    def test_undecodable_answers(self):
        html = b"<!DOCTYPE html><html><body>Maintenance</body></html>"
        cases = [  # name, document body or None, page body or None
            ("HTML instead of JSON", html, html),
            ("empty body", b"", b""),
            ("array for a document, object for a page", b"[]", b'{"projects":[]}'),
            ("cut JSON", b'{"id": 203, "name": "Cut', b'[{"id": 1, "name": "Cut'),
            ("a page followed by more text", None, b'[] <html>'),
        ]
        for name, doc, page in cases:
            with self.subTest(name):
                if doc is not None:
                    self.fb.set_raw(f"/{ACCOUNT}/projects/203.json", 200, doc, {"Content-Type": "application/json"})
                    self.assertDecoderError(self.fails("basecamp_get_recent_messages", project_id=203))
                if page is not None:
                    self.fb.set_raw(PROJECTS, 200, page, {"Content-Type": "application/json"})
                    self.assertDecoderError(self.fails("basecamp_list_projects"))

    def test_document_followed_by_garbage_is_read(self):
        doc = json.dumps({"id": 204, "name": "Trailing", "dock": []}).encode() + b" <html>garbage}}]"
        self.fb.set_raw(f"/{ACCOUNT}/projects/204.json", 200, doc, {"Content-Type": "application/json"})
        self.assertEqual(self.ok("basecamp_get_recent_messages", project_id=204),
                         "No message board enabled for this project.")

    def test_page_size_limit(self):
        def page_of(size):
            head = b'[{"id":7,"name":"Big","status":"active","app_url":"u","padding":"'
            tail = b'"}]'
            return head + b"a" * (size - len(head) - len(tail)) + tail

        self.fb.set_raw(PROJECTS, 200, page_of(PAGE_LIMIT), {"Content-Type": "application/json"})
        self.assertEqual(self.ok("basecamp_list_projects"), "Projects (1):\n- Big [ID 7] — active\n  u\n")
        self.fb.set_raw(PROJECTS, 200, page_of(PAGE_LIMIT + 1), {"Content-Type": "application/json"})
        self.assertDecoderError(self.fails("basecamp_list_projects"))

    def test_wrong_types_fail_the_whole_fetch(self):
        cases = [  # name, project fields
            ("id as a string", {"id": "12"}),
            ("id with a fraction", {"id": 12.5}),
            ("id beyond 64 bits", {"id": 2 ** 64}),
            ("name as a number", {"name": 5}),
            ("status as a list", {"status": ["active"]}),
            ("dock as an object", {"dock": {}}),
            ("enabled as a string", {"dock": [{"name": "todoset", "enabled": "true"}]}),
            ("dock item as a string", {"dock": ["todoset"]}),
        ]
        for name, fields in cases:
            with self.subTest(name):
                self.fb.set_pages(PROJECTS, [[project_entry(1, "Fine"), dict(project_entry(12, "Bad"), **fields)]])
                self.assertDecoderError(self.fails("basecamp_list_projects", status=""))

    def test_record_keys(self):
        self.fb.set_pages(PROJECTS, [[
            {"ID": 71, "Name": "Upper", "STATUS": "active", "App_Url": f"{APP}/p/71"},
            {"id": 72, "name": None, "status": "active", "app_url": None, "dock": None},
            {"name": "No id", "status": "active", "id": None},
            {"id": 73, "name": "Extra", "status": "active", "app_url": "u", "bookmarked": True, "purpose": 5,
             "clients": [{"x": None}], "dock": [{"name": "todoset", "enabled": True, "extra": {"deep": [1, "2"]}}]},
        ]])
        self.assertEqual(self.ok("basecamp_list_projects"),
                         "Projects (4):\n- Upper [ID 71] — active\n  https://app.example.test/p/71\n"
                         "-  [ID 72] — active\n  \n- No id [ID 0] — active\n  \n- Extra [ID 73] — active\n  u\n")

    def test_todo_fields_null_absent_and_other_case(self):
        pid = 205
        self.todo_project(pid, "Fields", [(2051, [
            {"id": 1, "content": "Null fields", "due_on": None, "assignees": None, "completed": None,
             "app_url": "a1"},
            {"ID": 2, "Content": "Capital keys", "DUE_ON": "2030-02-02", "Completed": False,
             "Assignees": [{"NAME": "Ann", "Email_Address": "a@example.test"}], "App_URL": "a2"},
            {"id": 3, "content": "Absent fields"},
            {"id": 4, "content": "Done", "COMPLETED": True},
        ])])
        self.assertEqual(self.ok("basecamp_get_open_todos", project_id=pid),
                         "Fields — 3 open to-dos\n- Null fields — due no due date\n  a1\n"
                         "- Absent fields — due no due date\n  \n- Capital keys — due 2030-02-02 — Ann\n  a2\n")


class OddContentTest(ReportCase):
    def test_invalid_utf8_and_broken_html(self):
        pid = 301
        self.todo_project(pid, "Odd", [(3011, [])], history=2300)
        page = (b'[{"id":1,"content":"Fix \xff <b>bold</b","app_url":"a1"},'
                b'{"id":2,"content":"<p>Unclosed <a href=\\"x>y\\">link</a","app_url":"a2"},'
                b'{"id":3,"content":"<b\xfe\xc0>ok</b> \xe2\x82","app_url":"a3"},'
                b'{"id":4,"content":"<<<>>> &lt;b&gt;escaped&lt;/b&gt; 1 &lt; 2","app_url":"a4"}]')
        self.fb.set_raw(f"/{ACCOUNT}/buckets/{pid}/todolists/3011/todos.json", 200, page,
                        {"Content-Type": "application/json"})
        self.assertEqual(self.ok("basecamp_get_open_todos", project_id=pid),
                         "Odd — 4 open to-dos\n"  # a title is plain text: only bytes and blanks change
                         "- Fix \ufffd <b>bold</b — due no due date\n  a1\n"
                         "- <p>Unclosed <a href=\"x>y\">link</a — due no due date\n  a2\n"
                         "- <b\ufffd\ufffd>ok</b> \ufffd\ufffd — due no due date\n  a3\n"
                         "- <<<>>> &lt;b&gt;escaped&lt;/b&gt; 1 &lt; 2 — due no due date\n  a4\n"
                         "Incomplete: to-dos kept outside to-do lists were looked for only among the newest 15 of "
                         "2300 to-dos.\n")

    def test_invalid_utf8_in_plain_fields_gives_a_valid_reply(self):
        self.fb.set_raw(PROJECTS, 200, b'[{"id":1,"name":"Caf\xe9 \xf0\x9f\x98","status":"active","app_url":"u"}]',
                        {"Content-Type": "application/json"})
        reply = self.srv.post_mcp({"jsonrpc": "2.0", "id": 1, "method": "tools/call",
                                   "params": {"name": "basecamp_list_projects"}})
        self.assertEqual(reply.status, 200)
        result = json.loads(reply.body.decode("utf-8"))["result"]  # strict UTF-8
        self.assertFalse(result["isError"])
        self.assertEqual(result["content"][0]["text"], "Projects (1):\n- Caf\ufffd \ufffd\ufffd\ufffd [ID 1] — active\n  u\n")


class FaultTest(ReportCase):
    def assertStillServing(self):
        self.fb.clear_faults()
        self.fb.set_pages(PROJECTS, [[project_entry(1, "Alive")]])
        self.assertEqual(self.ok("basecamp_list_projects"), "Projects (1):\n" + entry(1, "Alive"))

    def test_transport_faults_are_errors(self):
        self.serve_project(401, "Faulty", [])
        cases = [  # name, fault key, fault, tool arguments
            ("reset on a page", PROJECTS, {"reset": True}, ("basecamp_list_projects", {})),
            ("reset on a document", f"/{ACCOUNT}/projects/401.json", {"reset": True},
             ("basecamp_get_open_todos", {"project_id": 401})),
            ("truncated page", PROJECTS, {"truncate": True}, ("basecamp_list_projects", {})),
            ("truncated document", f"/{ACCOUNT}/projects/401.json", {"truncate": True},
             ("basecamp_get_open_todos", {"project_id": 401})),
        ]
        for name, key, fault, (tool, arguments) in cases:
            with self.subTest(name):
                self.fb.set_pages(PROJECTS, [[project_entry(n, f"Project number {n}") for n in range(1, 40)]])
                self.fb.fault(key, **fault)
                text, is_error = self.call(tool, arguments)
                self.assertTrue(is_error, text)
                self.assertTrue(text.startswith("Error: "), text)
                self.assertStillServing()

    def test_client_going_away_cancels_the_outbound_request(self):
        stall = self.fb.fault(PROJECTS, stall=60)
        body = json.dumps({"jsonrpc": "2.0", "id": 1, "method": "tools/call",
                           "params": {"name": "basecamp_list_projects", "arguments": {}}}).encode()
        sock = self.srv.raw_socket()
        sock.sendall(b"POST /mcp HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n"
                     b"Content-Length: %d\r\n\r\n" % len(body) + body)
        self.assertTrue(stall.hit.wait(10), "the outbound request never arrived")
        sock.close()
        started = time.monotonic()
        self.assertTrue(stall.client_gone.wait(10), "the outbound request was not cancelled")
        self.assertLess(time.monotonic() - started, 5)
        self.assertStillServing()

    def test_answer_after_a_slow_page(self):
        self.fb.set_pages(PROJECTS, [[project_entry(1, "Slow")], [project_entry(2, "Slower")]])
        self.fb.fault(PROJECTS + "?page=2", delay=0.3)
        self.assertEqual(self.ok("basecamp_list_projects"), "Projects (2):\n" + entry(1, "Slow") + entry(2, "Slower"))


class ArgumentTest(ReportCase):
    def setUp(self):
        super().setUp()
        self.fb.set_pages(PROJECTS, [[project_entry(1000 + i, f"P{i}") for i in range(60)]
                                     + [project_entry(2000, "Old", "archived")]])

    def header(self, arguments):
        text, is_error = self.call("basecamp_list_projects", arguments)
        self.assertFalse(is_error, text)
        return text.split("\n", 1)[0]

    def test_integer_and_string_arguments(self):
        cases = [  # name, arguments, header
            ("2.9 truncates to 2", {"limit": 2.9}, "Projects (2):"),
            ("-0.5 truncates to 0", {"limit": -0.5}, "Projects (0):"),
            ("-2.9 gives -2, like 0", {"limit": -2.9}, "Projects (0):"),
            ("1e1", {"limit": 1e1}, "Projects (10):"),
            ("numeric string: default", {"limit": "20"}, "Projects (50):"),
            ("true: default", {"limit": True}, "Projects (50):"),
            ("null: default", {"limit": None}, "Projects (50):"),
            ("list: default", {"limit": [3]}, "Projects (50):"),
            ("object: default", {"limit": {"n": 3}}, "Projects (50):"),
            ("status not a string: active", {"status": 1, "limit": 1000}, "Projects (60):"),
            ("empty status: all", {"status": "", "limit": 1000}, "Projects (61):"),
            ("extra keys ignored", {"limit": 3, "project_id": 9, "query": "x", "Limit": 7}, "Projects (3):"),
        ]
        for name, arguments, header in cases:
            with self.subTest(name):
                self.assertEqual(self.header(arguments), header)

    def test_arguments_absent_or_null(self):
        status, doc = self.srv.rpc("tools/call", {"name": "basecamp_list_projects", "arguments": None})
        self.assertEqual(status, 200)
        self.assertEqual(doc["result"]["content"][0]["text"].split("\n", 1)[0], "Projects (50):")
        self.assertEqual(self.header({}), "Projects (50):")

    def test_project_id_conversion(self):
        self.todo_project(42, "Answer", [(4201, [todo(4202, "Due", today(-1)), todo(4203, "Later", today(3))])])
        expected = self.ok("basecamp_get_open_todos", project_id=42)
        self.assertTrue(expected.startswith("Answer — 2 open to-dos\n"), expected)
        for name, project_id in [("42.0", 42.0), ("42.7", 42.7)]:
            with self.subTest(name):
                self.fb.clear_requests()
                self.assertEqual(self.ok("basecamp_get_open_todos", project_id=project_id, extra={"a": 1}), expected)
                self.assertEqual(self.targets()[0], f"/{ACCOUNT}/projects/42.json")
        self.fb.clear_requests()
        self.assertEqual(self.fails("basecamp_get_open_todos", project_id="42"), "Error: project_id is required")
        self.assertEqual(self.fb.requests, [])
        self.assertEqual(self.fails("basecamp_get_open_todos", project_id=-5),
                         'Error: Basecamp 404 Not Found: {"status":404,"error":"Not Found"}')
        self.assertEqual(self.targets(), [f"/{ACCOUNT}/projects/-5.json"])

    def test_overdue_ignores_limit(self):
        self.todo_project(43, "Late", [(4301, [todo(4302 + i, f"Late {i}", today(-1 - i)) for i in range(3)])])
        for limit in [1, 0, -1, 2.5, "1"]:
            with self.subTest(limit=limit):
                text = self.ok("basecamp_get_overdue_todos", project_id=43, limit=limit)
                self.assertTrue(text.startswith("Late — 3 overdue to-dos\n"), text)
        self.assertTrue(self.ok("basecamp_get_open_todos", project_id=43, limit=1.99)
                        .startswith("Late — 1 open to-dos\n"))


class ConnectionReuseTest(unittest.TestCase):
    def setUp(self):
        self.fb = FakeBasecamp().start()
        self.addCleanup(self.fb.stop)
        self.fb.add_project(ACCOUNT, {"id": 501, "name": "Reuse", "todolists": [
            {"name": "A", "todos": [{"content": "a", "due_on": today(-1)}]},
            {"name": "B", "todos": [{"content": "b"}]}],
            "messages": [{"subject": "hi"}], "events": [{"summary": "x"}]}, page_size=1)
        self.fb.set_generated_pages(PROJECTS, 3, 1, lambda i: project_entry(i + 1, f"P{i}"))
        self.srv = start_server(self.fb)
        self.addCleanup(self.srv.stop)

    def assertOneConnection(self, at_least):
        requests = self.fb.requests
        self.assertGreaterEqual(len(requests), at_least)
        self.assertEqual([(r.connection, r.target) for r in requests], [(1, r.target) for r in requests])
        self.assertEqual(self.fb.connections, 1)
        for r in requests:
            self.assertEqual((r.method, r.headers.get("Authorization"), r.headers.get("User-Agent"),
                              r.headers.get("Accept")), ("GET", "Bearer tok", UA, "application/json"), r.target)

    def test_pages_of_sequential_calls_share_one_connection(self):
        for _ in range(3):
            text, is_error = self.srv.call_tool("basecamp_list_projects", {"status": ""})
            self.assertEqual((text.split("\n", 1)[0], is_error), ("Projects (3):", False))
        self.assertOneConnection(9)

    def test_status_snapshots_reuse_their_connections(self):
        for _ in range(3):
            text, is_error = self.srv.call_tool("basecamp_project_status", {"project_id": 501})
            self.assertFalse(is_error, text)
            self.assertTrue(
                text.startswith("LIVE BASECAMP STATUS\nProject: Reuse [ID 501]\nReuse — 2 open to-dos\n"), text)
        # The sections are read side by side, each on a connection of its own; none is opened
        # beyond the six requests that may be under way at once.
        requests = self.fb.requests
        self.assertGreaterEqual(len(requests), 15)
        self.assertLessEqual(self.fb.connections, 6)
        for r in requests:
            self.assertEqual((r.method, r.headers.get("Authorization"), r.headers.get("User-Agent"),
                              r.headers.get("Accept")), ("GET", "Bearer tok", UA, "application/json"), r.target)

if __name__ == "__main__":
    unittest.main()
