"""The account toolset's tools of what is due, through the real binary against the fake Basecamp:
the connected person's assignments, the account's overdue to-dos and the upcoming schedule, each
one request; their empty results, Basecamp's errors, arguments they cannot use, and the
MCP_TOOLSETS setting that offers them."""

import unittest
from datetime import date

from fake_due import add_due
from harness import Server
from report_fixtures import ACCOUNT, ZONE, ReportCase, today
from test_mcp_endpoint import CATALOGUE, HINTS

ASSIGNMENTS, DUE = f"/{ACCOUNT}/my/assignments.json", f"/{ACCOUNT}/my/assignments/due.json"
OVERDUE, UPCOMING = f"/{ACCOUNT}/reports/todos/overdue.json", f"/{ACCOUNT}/reports/schedules/upcoming.json"
DUE_TOOLS = ["basecamp_get_my_assignments", "basecamp_get_account_overdue_todos", "basecamp_get_upcoming_schedule"]
SCHEDULE = [  # the weekly stand-up and the far meeting are in Harbor, the offsite in Website
    {"summary": "Stand-up", "project": "Harbor", "day": 1, "at": "09:30", "minutes": 15, "weekly": True,
     "participants": ["Ann Lee"]},
    {"summary": "Rehearsal", "project": "Harbor", "day": 2, "at": "14:00", "minutes": 90,
     "participants": ["Ann Lee", "Bo Park"]},
    {"summary": "Offsite", "project": "Website", "day": 3, "all_day": True, "days": 2},
    {"summary": "Far away", "project": "Harbor", "day": 30, "at": "10:00"},
]


def day_label(offset):
    return f"{today(offset)} ({date.fromisoformat(today(offset)).strftime('%a')})"


class DueToolsTest(ReportCase):
    server_env = {"MCP_TOOLSETS": "all"}

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        ann, bo = "Ann Lee", "Bo Park"
        cls.fb.add_project(ACCOUNT, {"id": 801, "name": "Harbor", "todolists": [{"id": 802, "name": "Launch", "todos": [
            {"id": 811, "content": "Finalize press kit", "due_on": today(-3), "assignees": [ann]},
            {"id": 812, "content": "Book the venue", "due_on": today(-1), "assignees": [ann, bo]},
            {"id": 813, "content": "Send invitations", "due_on": today(0), "assignees": [bo]},
            {"id": 814, "content": "Print banners", "due_on": today(2)},
            {"id": 815, "content": "Renew the domain", "due_on": today(-40), "assignees": [bo]},
            {"id": 816, "content": "Order coffee", "due_on": today(-2), "completed": True, "assignees": [ann]},
            {"id": 817, "content": "Brainstorm slogans", "assignees": [ann]}]}]})
        cls.fb.add_project(ACCOUNT, {"id": 821, "name": "Website", "todolists": [{"id": 822, "name": "Design",
                                                                                   "todos": [
            {"id": 831, "content": "Pick a palette", "due_on": today(-10), "assignees": [ann]},
            {"id": 832, "content": "New logo", "due_on": today(20), "assignees": [ann]}]}]})
        cls.serve_due()

    @classmethod
    def serve_due(cls):
        add_due(cls.fb, ACCOUNT, "Ann Lee", priorities=["Book the venue"], schedule=SCHEDULE, zone=ZONE)

    def todo_line(self, pid, tid, text):
        return f"- {text}\n  {self.origin}/app/{ACCOUNT}/buckets/{pid}/todos/{tid}\n"

    def entry_line(self, pid, n, text):
        return f"- {text}\n  {self.origin}/app/{ACCOUNT}/buckets/{pid}/schedule_entries/{7000 + n}\n"

    def one_request(self, path):
        """The one request the call sent: its query."""
        sent = [r.target for r in self.fb.requests]
        self.assertEqual([t.split("?")[0] for t in sent], [path], sent)
        return sent[0].partition("?")[2]

    def test_my_assignments(self):
        book = self.todo_line(801, 812, f"Book the venue — due {today(-1)} — Harbor")
        palette = self.todo_line(821, 831, f"Pick a palette — due {today(-10)} — Website")
        press = self.todo_line(801, 811, f"Finalize press kit — due {today(-3)} — Harbor")
        logo = self.todo_line(821, 832, f"New logo — due {today(20)} — Website")
        slogans = self.todo_line(801, 817, "Brainstorm slogans — no due date — Harbor")
        cases = [  # name, arguments, path, query, text
            ("every open one, priorities first", {}, ASSIGNMENTS, "",
             "My open assignments — 5 items\n" + book.replace("\n  ", " — priority\n  ", 1) + palette + press + logo
             + slogans),
            ("overdue", {"scope": "overdue"}, DUE, "scope=overdue",
             "My overdue assignments — 3 items\n" + palette + press + book),
            ("a scope in capitals", {"scope": "Due_Later"}, DUE, "scope=due_later",
             "My assignments due later — 1 item\n" + logo),
            ("the limit", {"limit": 2}, ASSIGNMENTS, "",
             "My open assignments — 2 of 5 items\n" + book.replace("\n  ", " — priority\n  ", 1) + palette),
        ]
        for name, arguments, path, query, text in cases:
            with self.subTest(name):
                self.fb.clear_requests()
                self.assertEqual(self.ok("basecamp_get_my_assignments", **arguments), text)
                self.assertEqual(self.one_request(path), query)

    def test_account_overdue_todos(self):
        self.assertEqual(self.ok("basecamp_get_account_overdue_todos"),
                         "Overdue to-dos across the account — 4\n"
                         "Under a week late (2):\n"
                         + self.todo_line(801, 812, f"Book the venue — due {today(-1)}, 1 day late — Harbor — "
                                                    "Ann Lee, Bo Park")
                         + self.todo_line(801, 811, f"Finalize press kit — due {today(-3)}, 3 days late — Harbor — "
                                                    "Ann Lee")
                         + "A week to a month late (1):\n"
                         + self.todo_line(821, 831, f"Pick a palette — due {today(-10)}, 10 days late — Website — "
                                                    "Ann Lee")
                         + "A month to three months late (1):\n"
                         + self.todo_line(801, 815, f"Renew the domain — due {today(-40)}, 40 days late — Harbor — "
                                                    "Bo Park"))
        self.assertEqual(self.one_request(OVERDUE), "")

    def test_upcoming_schedule(self):
        invitations = self.todo_line(801, 813, f"{day_label(0)}, due — Send invitations — Harbor — Bo Park")
        cases = [  # name, arguments, last day, text after the header
            ("a week by default", {}, 6,
             "5 items\n" + invitations
             + self.entry_line(801, 0, f"{day_label(1)} 09:30–09:45 — Stand-up (recurring) — Harbor — with Ann Lee")
             + self.entry_line(801, 1, f"{day_label(2)} 14:00–15:30 — Rehearsal — Harbor — with Ann Lee, Bo Park")
             + self.todo_line(801, 814, f"{day_label(2)}, due — Print banners — Harbor")
             + self.entry_line(821, 2, f"{day_label(3)} – {day_label(4)}, all day — Offsite — Website")),
            ("today only", {"days": 1}, 0, "1 item\n" + invitations),
            ("the limit", {"limit": 1}, 6, "1 of 5 items\n" + invitations),
        ]
        for name, arguments, last, text in cases:
            with self.subTest(name):
                self.fb.clear_requests()
                self.assertEqual(self.ok("basecamp_get_upcoming_schedule", **arguments),
                                 f"Schedule from {day_label(0)} to {day_label(last)} — " + text)
                self.assertEqual(self.one_request(UPCOMING),
                                 f"window_starts_on={today(0)}&window_ends_on={today(last)}")

    def test_empty_results(self):
        self.addCleanup(self.serve_due)
        self.fb.set_json(ASSIGNMENTS, {"priorities": [], "non_priorities": []})
        self.fb.set_json(DUE, [])
        self.fb.set_json(OVERDUE, {"under_a_week_late": [], "over_a_week_late": [], "over_a_month_late": [],
                                   "over_three_months_late": []})
        self.fb.set_json(UPCOMING, {"schedule_entries": [], "recurring_schedule_entry_occurrences": [],
                                    "assignables": []})
        cases = [
            ("basecamp_get_my_assignments", {}, "My open assignments — 0 items\nNo assignments found.\n"),
            ("basecamp_get_my_assignments", {"scope": "due_today"},
             "My assignments due today — 0 items\nNo assignments found.\n"),
            ("basecamp_get_account_overdue_todos", {},
             "Overdue to-dos across the account — 0\nNo overdue to-dos found.\n"),
            ("basecamp_get_upcoming_schedule", {"days": 2},
             f"Schedule from {day_label(0)} to {day_label(1)} — 0 items\nNo schedule entries or due items found.\n"),
        ]
        for tool, arguments, text in cases:
            with self.subTest(tool, **arguments):
                self.assertEqual(self.ok(tool, **arguments), text)

    def test_errors_from_basecamp_are_tool_errors(self):
        self.addCleanup(self.serve_due)
        calls = [("basecamp_get_my_assignments", {}, ASSIGNMENTS), ("basecamp_get_my_assignments",
                                                                     {"scope": "overdue"}, DUE),
                 ("basecamp_get_account_overdue_todos", {}, OVERDUE), ("basecamp_get_upcoming_schedule", {}, UPCOMING)]
        answers = [  # name, status, body, the error's beginning
            ("a server error", 500, b'{"error":"boom"}', 'Error: Basecamp 500 Internal Server Error: {"error":"boom"}'),
            ("not found", 404, b'{"status":404,"error":"Not Found"}', "Error: Basecamp 404 Not Found"),
            ("refused", 403, b'{"error":"You do not have access"}', "Error: Basecamp 403 Forbidden"),
            ("the wrong shape", 200, b"[1, 2]", "Error: "),
        ]
        for tool, arguments, path in calls:
            for name, status, body, error in answers:
                with self.subTest(tool=tool, path=path, answer=name):
                    self.fb.set_raw(path, status, body, {"Content-Type": "application/json"})
                    self.assertTrue(self.fails(tool, **arguments).startswith(error))

    def test_arguments_they_cannot_use_are_refused_unsent(self):
        scopes = "overdue, due_today, due_tomorrow, due_later_this_week, due_next_week, due_later"
        cases = [  # tool, arguments, error
            ("basecamp_get_my_assignments", {"scope": "yesterday"},
             f'Error: scope must be one of {scopes} (or empty for every open assignment), not "yesterday"'),
            ("basecamp_get_upcoming_schedule", {"days": 63}, "Error: days must be from 1 to 62, not 63"),
            ("basecamp_get_upcoming_schedule", {"days": 0}, "Error: days must be from 1 to 62, not 0"),
        ]
        for tool, arguments, error in cases:
            with self.subTest(tool, **arguments):
                self.fb.clear_requests()
                self.assertEqual(self.fails(tool, **arguments), error)
                self.assertEqual(self.fb.requests, [])


class ToolsetSettingTest(unittest.TestCase):
    """MCP_TOOLSETS: the seven project tools unless the account toolset is asked for."""

    def tools_list(self, toolsets):
        env = {} if toolsets is None else {"MCP_TOOLSETS": toolsets}
        with Server(env=env) as srv:
            reply = srv.post_mcp(b'{"jsonrpc":"2.0","id":1,"method":"tools/list"}')
        self.assertEqual(reply.status, 200)
        return reply

    def test_the_default_is_the_seven_project_tools_unchanged(self):
        default, reports = self.tools_list(None), self.tools_list("reports")
        self.assertEqual(default.body, reports.body)
        self.assertEqual([t["name"] for t in default.json()["result"]["tools"]], [c[0] for c in CATALOGUE])

    def test_the_account_toolset_adds_the_due_tools(self):
        seven = self.tools_list(None).json()["result"]["tools"]
        for toolsets, first in [("all", seven), ("reports,account", seven), ("account", [])]:
            with self.subTest(toolsets):
                tools = self.tools_list(toolsets).json()["result"]["tools"]
                self.assertEqual(tools[:len(first)], first)
                added = [t for t in tools[len(first):] if t["name"] in DUE_TOOLS]
                self.assertEqual([t["name"] for t in added], DUE_TOOLS)
                self.assertFalse({t["name"] for t in tools[len(first):]} & {c[0] for c in CATALOGUE})
                for tool in added:
                    self.assertEqual(tool["annotations"], HINTS)
                    self.assertTrue(tool["description"].endswith(" Read-only."), tool["description"])
                self.assertEqual([t["inputSchema"] for t in added], self.DUE_SCHEMAS)

    DUE_SCHEMAS = [
        {"type": "object", "additionalProperties": False, "properties": {
            "scope": {"type": "string", "enum": ["overdue", "due_today", "due_tomorrow", "due_later_this_week",
                                                 "due_next_week", "due_later"],
                      "description": "Only the assignments due in this window; leave it out for every open assignment"},
            "limit": {"type": "integer", "minimum": 1, "maximum": 200, "default": 50}}},
        {"type": "object", "additionalProperties": False, "properties": {
            "limit": {"type": "integer", "minimum": 1, "maximum": 500, "default": 100}}},
        {"type": "object", "additionalProperties": False, "properties": {
            "days": {"type": "integer", "minimum": 1, "maximum": 62, "default": 7,
                     "description": "How many days to show, today included"},
            "limit": {"type": "integer", "minimum": 1, "maximum": 200, "default": 50}}},
    ]

    def test_discovery_says_what_the_offered_tools_are_for(self):
        meta = {"io.modelcontextprotocol/protocolVersion": "2026-07-28",
                "io.modelcontextprotocol/clientCapabilities": {}}
        discover = {"jsonrpc": "2.0", "id": 1, "method": "server/discover", "params": {"_meta": meta}}
        headers = {"MCP-Protocol-Version": "2026-07-28", "Mcp-Method": "server/discover"}
        for toolsets, project_tools, account_tools in [(None, True, False), ("all", True, True),
                                                       ("account", False, True)]:
            with self.subTest(toolsets), Server(env={} if toolsets is None else {"MCP_TOOLSETS": toolsets}) as srv:
                instructions = srv.post_mcp(discover, headers=headers).json()["result"]["instructions"]
                self.assertEqual("basecamp_list_projects" in instructions, project_tools, instructions)
                self.assertEqual("account-wide tools" in instructions, account_tools, instructions)

    def test_an_unknown_toolset_stops_the_server(self):
        srv = Server(env={"MCP_TOOLSETS": "reports,calendar"}).spawn()
        self.addCleanup(srv.stop)
        self.assertEqual(srv.wait_exit(), 1)
        self.assertIn('MCP_TOOLSETS: unknown toolset "calendar"', srv.log_text())


if __name__ == "__main__":
    unittest.main()
