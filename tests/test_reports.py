"""The seven tools' report texts through the real binary against the fake Basecamp: project list
and search, open and overdue to-dos, recent messages, recent activity and the status snapshot."""

import unittest

from fake_basecamp import OMIT, stamp
from report_fixtures import ACCOUNT, APP, ReportCase, project_entry, today, todo

REQUIRED = "Error: project_id is required"


class ProjectListTest(ReportCase):
    def setUp(self):
        super().setUp()
        self.fb.set_pages(f"/{ACCOUNT}/projects.json", [[
            project_entry(11, "Harbor Launch"),
            project_entry(12, "Office Move 2023", "archived"),
            project_entry(13, "Website Refresh", "Active"),
            project_entry(14, "Old Ideas", "trashed"),
            project_entry(15, "Quarterly Planning", "ACTIVE"),
        ]])

    def test_filters_and_limits(self):
        h, w, q = ("- Harbor Launch [ID 11] — active\n  https://app.example.test/projects/11\n",
                   "- Website Refresh [ID 13] — Active\n  https://app.example.test/projects/13\n",
                   "- Quarterly Planning [ID 15] — ACTIVE\n  https://app.example.test/projects/15\n")
        o = "- Office Move 2023 [ID 12] — archived\n  https://app.example.test/projects/12\n"
        t = "- Old Ideas [ID 14] — trashed\n  https://app.example.test/projects/14\n"
        cases = [  # name, arguments, text
            ("defaults: active in any letter case", {}, "Projects (3):\n" + h + w + q),
            ("status in capitals", {"status": "ACTIVE"}, "Projects (3):\n" + h + w + q),
            ("empty status shows all", {"status": ""}, "Projects (5):\n" + h + o + w + t + q),
            ("archived", {"status": "Archived"}, "Projects (1):\n" + o),
            ("unknown status", {"status": "paused"}, "Projects (0):\n"),
            ("status not a string", {"status": 5}, "Projects (3):\n" + h + w + q),
            ("limit cuts after the filter", {"limit": 2}, "Projects (2):\n" + h + w),
            ("limit with all statuses", {"status": "", "limit": 4}, "Projects (4):\n" + h + o + w + t),
            ("limit above the count", {"limit": 100}, "Projects (3):\n" + h + w + q),
            ("limit 0", {"limit": 0}, "Projects (0):\n"),
            ("negative limit behaves like 0", {"limit": -1}, "Projects (0):\n"),
        ]
        for name, arguments, expected in cases:
            with self.subTest(name):
                self.fb.clear_requests()
                self.assertEqual(self.ok("basecamp_list_projects", **arguments), expected)
                query = "?status=archived" if arguments.get("status") == "Archived" else ""
                self.assertEqual(self.targets(), [f"/{ACCOUNT}/projects.json{query}"])


class FindProjectTest(ReportCase):
    def setUp(self):
        super().setUp()
        self.fb.set_pages(f"/{ACCOUNT}/projects.json", [[
            project_entry(21, "Harbor Launch"),
            project_entry(22, "launch party"),
            project_entry(23, "Relaunch Plan"),
            project_entry(24, "Office Move", "archived"),
            project_entry(25, "Café Ölberg", "trashed"),
        ]])

    def test_matches(self):
        harbor = "- Harbor Launch [ID 21]\n  https://app.example.test/projects/21\n"
        party = "- launch party [ID 22]\n  https://app.example.test/projects/22\n"
        relaunch = "- Relaunch Plan [ID 23]\n  https://app.example.test/projects/23\n"
        cases = [  # name, query, text
            ("capitals match any case", "LAUNCH", harbor + party + relaunch),
            ("a leading blank needs a blank before the word", " launch", harbor),
            ("archived projects match", "move", "- Office Move [ID 24]\n  https://app.example.test/projects/24\n"),
            ("non-ASCII capitals", "ÖLBERG", "- Café Ölberg [ID 25]\n  https://app.example.test/projects/25\n"),
            ("no match", "zebra", "No matching projects found."),
        ]
        for name, query, expected in cases:
            with self.subTest(name):
                self.fb.clear_requests()
                self.assertEqual(self.ok("basecamp_find_project", query=query), expected)
                self.assertEqual(self.targets(), [f"/{ACCOUNT}/projects.json"])

    def test_blank_query_is_refused_without_a_request(self):
        for name, arguments in [("blanks", {"query": "   "}), ("tab and no-break space", {"query": "\t\u00a0\n"}),
                                ("empty", {"query": ""}), ("absent", {}), ("not a string", {"query": 7})]:
            with self.subTest(name):
                self.assertEqual(self.fails("basecamp_find_project", **arguments), "Error: query is required")
        self.assertEqual(self.fb.requests, [])


class TodoReportTest(ReportCase):
    def setUp(self):
        super().setUp()
        self.todo_project(31, "Harbor Launch", [
            (3110, [todo(3111, "Finalize <strong>press</strong> kit", today(-3), ["Maya Chen"]),
                    todo(3112, "Book the venue", today(-1), ["Maya Chen", "Omar Haddad"]),
                    todo(3113, "Send invitations", today(0), ["Lena Novak"]),
                    todo(3114, "Print banners &amp; flyers", today(5)),
                    todo(3115, "Order coffee", today(-2), ["Lena Novak"], completed=True)]),
            (3120, [todo(3121, "Brainstorm slogans", None, ["Omar Haddad"]),
                    todo(3122, "Collect feedback", today(14), ["Ann", {"name": ""}, "Bo"]),
                    todo(3123, "Archive old files", completed=True)]),
        ])
        self.brainstorm = "- Brainstorm slogans — due no due date — Omar Haddad\n  https://app.example.test/todos/3121\n"
        # A title is plain text: markup and character references in it are the title's own characters.
        self.finalize = (f"- Finalize <strong>press</strong> kit — due {today(-3)} — Maya Chen\n"
                         "  https://app.example.test/todos/3111\n")
        self.book = (f"- Book the venue — due {today(-1)} — Maya Chen, Omar Haddad\n"
                     "  https://app.example.test/todos/3112\n")
        self.send = f"- Send invitations — due {today(0)} — Lena Novak\n  https://app.example.test/todos/3113\n"
        self.banners = f"- Print banners &amp; flyers — due {today(5)}\n  https://app.example.test/todos/3114\n"
        self.feedback = f"- Collect feedback — due {today(14)} — Ann, , Bo\n  https://app.example.test/todos/3122\n"

    def test_open_todos(self):
        text = self.ok("basecamp_get_open_todos", project_id=31)
        self.assertEqual(text, "Harbor Launch — 6 open to-dos\n" + self.brainstorm + self.finalize + self.book
                         + self.send + self.banners + self.feedback)
        self.assertEqual(self.targets(), [
            f"/{ACCOUNT}/projects/31.json",
            f"/{ACCOUNT}/projects/recordings.json?type=Todo&bucket=31&sort=created_at&direction=desc"])

    def test_overdue_todos(self):
        for name, arguments in [("no limit", {}), ("a limit is ignored", {"limit": 1})]:
            with self.subTest(name):
                text = self.ok("basecamp_get_overdue_todos", project_id=31, **arguments)
                self.assertEqual(text, "Harbor Launch — 2 overdue to-dos\n" + self.finalize + self.book)

    def test_limits(self):
        empty = "Harbor Launch — 0 open to-dos\nNo matching to-dos found.\n"
        cases = [  # name, limit, text
            ("limit 2", 2, "Harbor Launch — 2 open to-dos\n" + self.brainstorm + self.finalize),
            ("limit 0", 0, empty),
            ("negative limit behaves like 0", -3, empty),
            ("limit above the count", 500, None),
        ]
        for name, limit, expected in cases:
            with self.subTest(name):
                text = self.ok("basecamp_get_open_todos", project_id=31, limit=limit)
                if expected is None:
                    self.assertTrue(text.startswith("Harbor Launch — 6 open to-dos\n"), text)
                else:
                    self.assertEqual(text, expected)

    def test_a_list_that_cannot_be_read_is_named(self):
        def broken_500(path):
            self.fb.set_raw(path, 500, b'{"error":"boom"}', {"Content-Type": "application/json"})

        def broken_object(path):
            self.fb.set_json(path, {"not": "an array"})

        def broken_type(path):
            self.fb.set_pages(path, [[{"id": 1, "content": "x", "completed": "yes"}]])

        def broken_reset(path):
            self.fb.fault(path, reset=True)

        cases = [("status 500", broken_500, "Basecamp 500 Internal Server Error: {\"error\":\"boom\"}"),
                 ("an object", broken_object, None), ("a wrong field type", broken_type, None),
                 ("a reset connection", broken_reset, None)]
        for n, (name, breaker, error) in enumerate(cases):
            with self.subTest(name):
                pid = 320 + n
                self.todo_project(pid, "Three Lists", [
                    (pid * 10 + 1, [todo(pid * 10 + 11, "First", today(-1))]),
                    (pid * 10 + 2, [todo(pid * 10 + 21, "Lost")]),
                    (pid * 10 + 3, [todo(pid * 10 + 31, "Third", today(3), ["Bo"])])], history=2300)
                broken = f"/{ACCOUNT}/buckets/{pid}/todolists/{pid * 10 + 2}/todos.json"
                breaker(broken)
                self.fb.clear_requests()
                text = self.ok("basecamp_get_open_todos", project_id=pid)
                head, missing, outside = text.rsplit("\n", 3)[:3]
                self.assertEqual(head + "\n", f"Three Lists — 2 open to-dos\n"
                                              f"- First — due {today(-1)}\n  {APP}/todos/{pid * 10 + 11}\n"
                                              f"- Third — due {today(3)} — Bo\n  {APP}/todos/{pid * 10 + 31}\n")
                self.assertTrue(missing.startswith(f"Incomplete: the to-dos of 1 of 3 to-do lists could not be read "
                                                   f"(List {pid * 10 + 2}: "), missing)
                if error:
                    self.assertEqual(missing, f"Incomplete: the to-dos of 1 of 3 to-do lists could not be read "
                                              f"(List {pid * 10 + 2}: {error}).")
                self.assertEqual(outside, "Incomplete: to-dos kept outside to-do lists were looked for only among "
                                          "the newest 15 of 2303 to-dos.")
                self.assertIn(broken, self.targets())
                self.fb.clear_faults()

    def test_every_list_failing_fails_the_call(self):
        pid = 329
        self.todo_project(pid, "Dark", [(3291, [todo(32911, "A")]), (3292, [todo(32921, "B")])], history=2300)
        for lid in (3291, 3292):
            self.fb.set_raw(f"/{ACCOUNT}/buckets/{pid}/todolists/{lid}/todos.json", 404, b"down " + str(lid).encode())
        self.assertEqual(self.fails("basecamp_get_open_todos", project_id=pid),
                         "Error: Basecamp 404 Not Found: down 3291")

    def test_todo_addresses(self):
        """In a walk of the lists, a list's to-dos come from its todos_url, else its url, else the
        built address; a to-do set without todolists_url has its lists at the built address of its
        own dock item; a disabled to-do set is not read."""
        pid = 33
        self.add_history(pid, 2300)
        self.serve_project(pid, "Addresses", [
            self.dock_item("todoset", 3301, pid, "todosets", enabled=False, url=self.api("/nowhere.json")),
            self.dock_item("todoset", 3302, pid, "todosets")])
        self.fb.set_json(f"/{ACCOUNT}/buckets/{pid}/todosets/3302.json", {"id": 3302, "title": "To-dos"})
        lists = [
            {"id": 3310, "url": self.api(f"/buckets/{pid}/todolists/3310.json"),
             "todos_url": self.api(f"/buckets/{pid}/todolists/3310/todos.json")},
            {"id": 3320, "url": self.api("/elsewhere/3320/todos.json")},
            {"id": 3330},
            {"id": 3340, "url": "", "todos_url": ""},
            {"id": 3350, "url": None, "todos_url": None},
        ]
        self.fb.set_pages(f"/{ACCOUNT}/buckets/{pid}/todosets/3302/todolists.json", [lists])
        # The list document itself: reading to-dos from it would fail and lose the list.
        self.fb.set_json(f"/{ACCOUNT}/buckets/{pid}/todolists/3310.json", {"id": 3310, "title": "A list"})
        sources = {3310: f"/buckets/{pid}/todolists/3310/todos.json", 3320: "/elsewhere/3320/todos.json",
                   3330: f"/buckets/{pid}/todolists/3330/todos.json",
                   3340: f"/buckets/{pid}/todolists/3340/todos.json",
                   3350: f"/buckets/{pid}/todolists/3350/todos.json"}
        for day, (lid, path) in enumerate(sources.items()):
            self.fb.set_pages(f"/{ACCOUNT}{path}", [[todo(lid + 1, f"From {lid}", f"2030-01-0{day + 1}")]])
            self.fb.set_pages(f"/{ACCOUNT}/buckets/{pid}/todolists/{lid}/groups.json", [[]])
        text = self.ok("basecamp_get_open_todos", project_id=pid)
        self.assertEqual(text, "Addresses — 5 open to-dos\n" + "".join(
            f"- From {lid} — due 2030-01-0{day + 1}\n  {APP}/todos/{lid + 1}\n" for day, lid in enumerate(sources))
            + "Incomplete: to-dos kept outside to-do lists were looked for only among the newest 15 of 2300 to-dos.\n")
        todo_reads = [t for t in self.targets() if "/groups.json" not in t]
        self.assertEqual(todo_reads[:4], [f"/{ACCOUNT}/projects/{pid}.json",
                                          f"/{ACCOUNT}/projects/recordings.json?type=Todo&bucket={pid}&sort=created_at&direction=desc",
                                          f"/{ACCOUNT}/buckets/{pid}/todosets/3302.json",
                                          f"/{ACCOUNT}/buckets/{pid}/todosets/3302/todolists.json"])
        # The lists are read side by side, in whatever order their requests happen to leave.
        self.assertCountEqual(todo_reads[4:], [f"/{ACCOUNT}{path}" for path in sources.values()])

    def test_no_enabled_todoset(self):
        pid = 34
        item = self.dock_item("todoset", 3401, pid, "todosets")
        cases = [  # name, dock
            ("disabled", [dict(item, enabled=False)]),
            ("enabled key absent", [{k: v for k, v in item.items() if k != "enabled"}]),
            ("no todoset item", [self.dock_item("message_board", 3402, pid, "message_boards")]),
            ("empty url", [dict(item, url="")]),
            ("name in other letter case", [dict(item, name="Todoset")]),
            ("empty dock", []),
            ("dock null", None),
        ]
        for name, dock in cases:
            with self.subTest(name):
                self.serve_project(pid, "Quiet", dock)
                self.fb.clear_requests()
                for tool, kind in [("basecamp_get_open_todos", "open"), ("basecamp_get_overdue_todos", "overdue")]:
                    self.assertEqual(self.ok(tool, project_id=pid),
                                     f"Quiet — 0 {kind} to-dos\nNo matching to-dos found.\n")
                self.assertEqual(self.targets(), [f"/{ACCOUNT}/projects/{pid}.json"] * 2)

    def test_project_id_required(self):
        for tool in ["basecamp_get_open_todos", "basecamp_get_overdue_todos"]:
            for arguments in [{}, {"project_id": 0}, {"project_id": "31"}]:
                with self.subTest(tool=tool, arguments=arguments):
                    self.assertEqual(self.fails(tool, **arguments), REQUIRED)
        self.assertEqual(self.fb.requests, [])


class MessageReportTest(ReportCase):
    def board_project(self, pid, name, messages, **board):
        """A project with an enabled message board whose messages come in pages of two, sorted as
        asked."""
        board_id = pid * 100
        self.serve_project(pid, name, [self.dock_item("message_board", board_id, pid, "message_boards")])
        path = f"/buckets/{pid}/message_boards/{board_id}/messages.json"
        self.fb.set_json(f"/{ACCOUNT}/buckets/{pid}/message_boards/{board_id}.json",
                         {"id": board_id, "title": "Message Board", "messages_url": self.api(path), **board})
        self.serve_sorted(f"/{ACCOUNT}{path}", messages, 2)

    @staticmethod
    def message(mid, subject, creator, created_at):
        return {"id": mid, "subject": subject, "title": subject, "creator": {"id": 1, "name": creator},
                "created_at": created_at, "content": f"<div>{subject}</div>", "app_url": f"{APP}/messages/{mid}"}

    def setUp(self):
        super().setUp()
        self.board_project(41, "Apollo", [
            self.message(4101, "Kick-off notes", "Maya Chen", "2024-03-01T09:00:00.000-05:00"),
            self.message(4102, "Venue shortlist", "Omar Haddad", "2024-03-05T23:30:00.000-05:00"),
            self.message(4103, "Launch date confirmed", "Lena Novak", "2024-03-10T08:00:00Z"),
            self.message(4104, "Agenda", "Lena Novak", "last Tuesday"),
            self.message(4105, "Draft", "Maya Chen", ""),
        ])

    def test_newest_first(self):
        entries = [
            "- Agenda — Lena Novak — last Tuesday\n  https://app.example.test/messages/4104\n",
            "- Launch date confirmed — Lena Novak — 2024-03-10\n  https://app.example.test/messages/4103\n",
            "- Venue shortlist — Omar Haddad — 2024-03-05\n  https://app.example.test/messages/4102\n",
            "- Kick-off notes — Maya Chen — 2024-03-01\n  https://app.example.test/messages/4101\n",
            "- Draft — Maya Chen — \n  https://app.example.test/messages/4105\n",
        ]
        empty = "Apollo — recent messages\nNo messages found.\n"
        cases = [  # name, arguments, text, pages read (newest first: paging stops once the limit is read)
            ("default limit", {}, "Apollo — recent messages\n" + "".join(entries), 3),
            ("limit 2", {"limit": 2}, "Apollo — recent messages\n" + "".join(entries[:2]), 1),
            ("limit 3", {"limit": 3}, "Apollo — recent messages\n" + "".join(entries[:3]), 2),
            ("limit 0", {"limit": 0}, empty, 1),
            ("negative limit behaves like 0", {"limit": -3}, empty, 1),
        ]
        for name, arguments, expected, pages in cases:
            with self.subTest(name):
                self.fb.clear_requests()
                self.assertEqual(self.ok("basecamp_get_recent_messages", project_id=41, **arguments), expected)
                messages = f"/{ACCOUNT}/buckets/41/message_boards/4100/messages.json?sort=created_at&direction=desc"
                self.assertEqual(self.targets(), [f"/{ACCOUNT}/projects/41.json",
                                                  f"/{ACCOUNT}/buckets/41/message_boards/4100.json",
                                                  messages, messages + "&page=2", messages + "&page=3"][:2 + pages])

    def test_no_enabled_board(self):
        pid = 42
        item = self.dock_item("message_board", 4201, pid, "message_boards")
        cases = [  # name, dock
            ("disabled", [dict(item, enabled=False)]),
            ("no board item", [self.dock_item("todoset", 4202, pid, "todosets")]),
            ("empty url", [dict(item, url="")]),
            ("name in other letter case", [dict(item, name="Message_Board")]),
            ("dock absent", OMIT),
        ]
        for name, dock in cases:
            with self.subTest(name):
                if dock is OMIT:
                    self.fb.set_json(f"/{ACCOUNT}/projects/{pid}.json", {"id": pid, "name": "Quiet"})
                else:
                    self.serve_project(pid, "Quiet", dock)
                self.fb.clear_requests()
                self.assertEqual(self.ok("basecamp_get_recent_messages", project_id=pid),
                                 "No message board enabled for this project.")
                self.assertEqual(self.targets(), [f"/{ACCOUNT}/projects/{pid}.json"])

    def test_built_messages_address_uses_the_enabled_board_item(self):
        pid = 43
        self.serve_project(pid, "Built", [
            self.dock_item("message_board", 4301, pid, "message_boards", enabled=False, url=self.api("/nowhere.json")),
            self.dock_item("message_board", 4302, pid, "message_boards")])
        self.fb.set_json(f"/{ACCOUNT}/buckets/{pid}/message_boards/4302.json", {"id": 4302, "messages_url": ""})
        self.fb.set_pages(f"/{ACCOUNT}/buckets/{pid}/message_boards/4302/messages.json",
                          [[self.message(4310, "Hello", "Bo", "2024-02-29T12:00:00+09:00")]])
        self.assertEqual(self.ok("basecamp_get_recent_messages", project_id=pid),
                         "Built — recent messages\n- Hello — Bo — 2024-02-29\n  https://app.example.test/messages/4310\n")
        self.assertEqual(self.targets(), [f"/{ACCOUNT}/projects/{pid}.json",
                                          f"/{ACCOUNT}/buckets/{pid}/message_boards/4302.json",
                                          f"/{ACCOUNT}/buckets/{pid}/message_boards/4302/messages.json"
                                          "?sort=created_at&direction=desc"])

    def test_project_id_required(self):
        self.assertEqual(self.fails("basecamp_get_recent_messages"), REQUIRED)
        self.assertEqual(self.fb.requests, [])


class ActivityReportTest(ReportCase):
    def setUp(self):
        super().setUp()
        self.times = [stamp(2), stamp(30), stamp(50), stamp(70), stamp(24 * 8), stamp(24 * 9)]
        t = self.times
        self.fb.add_project(ACCOUNT, {"id": 51, "name": "Apollo", "todoset": False, "message_board": False, "timeline": [
            {"id": 5101, "title": "Order coffee", "summary_excerpt": "", "creator": "Lena Novak", "created_at": t[0],
             "app_url": f"{APP}/todos/5101"},
            {"id": 5102, "title": "Launch date", "summary_excerpt": "<div>We launch on the <strong>first</strong>"
             "&nbsp;of May</div>", "creator": "Omar Haddad", "created_at": t[1], "app_url": f"{APP}/messages/5102"},
            {"id": 5103, "title": "Book&nbsp;the&nbsp;venue", "summary_excerpt": None, "creator": "Maya Chen",
             "created_at": t[2], "app_url": OMIT},
            {"id": 5104, "title": "", "summary_excerpt": OMIT, "creator": "Maya Chen", "created_at": t[3],
             "app_url": None},
            {"id": 5105, "title": "Last week", "creator": "Bo", "created_at": t[4]},
            {"id": 5106, "title": "Older", "creator": "Bo", "created_at": t[5]},
        ]})
        self.entries = [
            f"- Order coffee — Lena Novak — {t[0][:10]}\n  https://app.example.test/todos/5101\n",
            f"- We launch on the first of May — Omar Haddad — {t[1][:10]}\n  https://app.example.test/messages/5102\n",
            f"- Book the venue — Maya Chen — {t[2][:10]}\n",
            f"-  — Maya Chen — {t[3][:10]}\n",
        ]

    def test_entries_of_the_window_newest_first(self):
        cases = [  # name, arguments, text
            ("defaults", {}, "Apollo — activity from last 7 days\n" + "".join(self.entries)),
            ("one day keeps the plural", {"days": 1}, "Apollo — activity from last 1 days\n" + self.entries[0]),
            ("limit 2", {"limit": 2}, "Apollo — activity from last 7 days\n" + "".join(self.entries[:2])),
            ("limit 0", {"limit": 0}, "Apollo — activity from last 7 days\nNo recent activity found.\n"),
            ("negative limit", {"days": 3, "limit": -1}, "Apollo — activity from last 3 days\nNo recent activity found.\n"),
            ("a future window start", {"days": -1}, "Apollo — activity from last -1 days\nNo recent activity found.\n"),
        ]
        for name, arguments, expected in cases:
            with self.subTest(name):
                self.fb.clear_requests()
                self.assertEqual(self.ok("basecamp_get_recent_activity", project_id=51, **arguments), expected)
                self.assertEqual(self.targets(), [f"/{ACCOUNT}/projects/51.json", f"/{ACCOUNT}/projects/51/timeline.json"])

    def test_paging_stops_at_the_window_start(self):
        # Three pages of two; the second page crosses the window's start.
        times = [stamp(1), stamp(2), stamp(3), stamp(24 * 8), stamp(24 * 9), stamp(24 * 10)]
        self.fb.add_project(ACCOUNT, {"id": 53, "name": "Paged", "timeline": [
            {"id": 5300 + i, "title": f"Entry {i}", "creator": "Bo", "created_at": at} for i, at in enumerate(times)]},
            page_size=2)
        self.fb.clear_requests()
        text = self.ok("basecamp_get_recent_activity", project_id=53)
        self.assertEqual(text.count("\n- ") + text.startswith("- "), 3, text)
        self.assertNotIn("Entry 3", text)
        timeline = f"/{ACCOUNT}/projects/53/timeline.json"
        self.assertEqual(self.targets(), [f"/{ACCOUNT}/projects/53.json", timeline, timeline + "?page=2"])

    def test_a_page_limit_inside_the_window_is_said(self):
        self.fb.add_project(ACCOUNT, {"id": 54, "name": "Busy", "timeline": [
            {"id": 5400 + i, "title": f"Entry {i}", "creator": "Bo", "created_at": stamp(i + 1)} for i in range(6)]},
            page_size=1)
        for name, limit, line in [
                ("the limit not reached", 50, "Incomplete: only the first 5 pages of the project's timeline were read "
                                              "(5 of 6).\n"),
                ("the limit reached: unread entries are older", 3, "")]:
            with self.subTest(name):
                text = self.ok("basecamp_get_recent_activity", project_id=54, limit=limit)
                self.assertEqual(text.count("Incomplete:"), 1 if line else 0, text)
                self.assertTrue(text.endswith(line), text)

    def test_empty_activity_and_required_id(self):
        self.fb.add_project(ACCOUNT, {"id": 52, "name": "Silent", "timeline": []})
        self.assertEqual(self.ok("basecamp_get_recent_activity", project_id=52, days=30),
                         "Silent — activity from last 30 days\nNo recent activity found.\n")
        self.fb.clear_requests()
        self.assertEqual(self.fails("basecamp_get_recent_activity", days=3), REQUIRED)
        self.assertEqual(self.fb.requests, [])


class StatusSnapshotTest(ReportCase):
    def test_a_failing_section_says_so_in_its_place(self):
        pid = 61
        self.todo_project(pid, "Harbor Launch", [(6110, [
            todo(6111, "Book the venue", today(-1), ["Maya Chen"]),
            todo(6112, "Send invitations", today(2)),
            todo(6113, "Done already", today(-5), completed=True)])])
        # The same project with an enabled message board beside its to-do set.
        doc = self.serve_project(pid, "Harbor Launch", [
            self.dock_item("todoset", pid * 100, pid, "todosets"),
            self.dock_item("message_board", 6120, pid, "message_boards")])
        self.fb.set_json(f"/{ACCOUNT}/buckets/{pid}/message_boards/6120.json",
                         {"messages_url": self.api(f"/buckets/{pid}/message_boards/6120/messages.json")})
        self.fb.set_pages(f"/{ACCOUNT}/buckets/{pid}/message_boards/6120/messages.json", [[
            {"id": 6121, "subject": "Kick-off", "creator": {"name": "Maya Chen"},
             "created_at": "2024-03-01T09:00:00.000-05:00", "app_url": f"{APP}/messages/6121"}]])
        self.fb.set_raw(f"/{ACCOUNT}/projects/{pid}/timeline.json", 500, b"boom")
        self.assertEqual(doc["id"], pid)
        text = self.ok("basecamp_project_status", project_id=pid)
        self.assertEqual(text, (
            "LIVE BASECAMP STATUS\n"
            "Project: Harbor Launch [ID 61]\n"
            "Harbor Launch — 2 open to-dos\n"
            f"- Book the venue — due {today(-1)} — Maya Chen\n  https://app.example.test/todos/6111\n"
            f"- Send invitations — due {today(2)}\n  https://app.example.test/todos/6112\n"
            "\n\n"
            "Harbor Launch — 1 overdue to-dos\n"
            f"- Book the venue — due {today(-1)} — Maya Chen\n  https://app.example.test/todos/6111\n"
            "\n\n"
            "Harbor Launch — recent messages\n"
            "- Kick-off — Maya Chen — 2024-03-01\n  https://app.example.test/messages/6121\n"
            "\n\n"
            "Recent activity: could not be read (Basecamp 500 Internal Server Error: boom).\n"))
        # The project is read once, and its to-dos once for both to-do sections.
        self.assertEqual(len(self.fb.requests_to(f"/{ACCOUNT}/projects/{pid}.json")), 1)
        self.assertEqual(len(self.fb.requests_to(f"/{ACCOUNT}/projects/recordings.json")), 1)
        self.assertEqual(len(self.fb.requests_to(f"/{ACCOUNT}/projects/{pid}/timeline.json")), 1)

    def test_sections_are_cut_to_their_limits(self):
        pid = 62
        todos = [todo(6200 + i, f"Task {i:02d}", f"2020-01-{i + 1:02d}") for i in range(30)]
        self.todo_project(pid, "Big", [(6290, todos[:17]), (6291, todos[17:])])
        moment = stamp(5)
        entries = [{"id": 6300 + i, "title": f"event {i}", "creator": {"name": "Bo"}, "created_at": moment}
                   for i in range(20)]
        self.fb.set_pages(f"/{ACCOUNT}/projects/{pid}/timeline.json", [entries[:10], entries[10:]])
        # Open and overdue hold the same 25 oldest to-dos; the project has no message board.
        listed = "".join(f"- Task {i:02d} — due 2020-01-{i + 1:02d}\n  {APP}/todos/{6200 + i}\n" for i in range(25))
        expected = ("LIVE BASECAMP STATUS\nProject: Big [ID 62]\n"
                    "Big — 25 open to-dos\n" + listed + "\n\n"
                    "Big — 25 overdue to-dos\n" + listed + "\n\n"
                    "No message board enabled for this project.\n\n"
                    "Big — activity from last 7 days\n"
                    + "".join(f"- event {i} — Bo — {moment[:10]}\n" for i in range(15)))
        self.assertEqual(self.ok("basecamp_project_status", project_id=pid), expected)

    def test_project_id_required_and_failing_project(self):
        for arguments in [{}, {"project_id": 0}, {"project_id": None}]:
            with self.subTest(arguments=arguments):
                self.assertEqual(self.fails("basecamp_project_status", **arguments), REQUIRED)
        self.assertEqual(self.fb.requests, [])
        self.assertEqual(self.fails("basecamp_project_status", project_id=69),
                         'Error: Basecamp 404 Not Found: {"status":404,"error":"Not Found"}')
        self.assertEqual(self.targets(), [f"/{ACCOUNT}/projects/69.json"])


if __name__ == "__main__":
    unittest.main()
