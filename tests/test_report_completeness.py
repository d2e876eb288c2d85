"""Reports that either say everything they were asked for or say plainly what they left out: to-dos
wherever Basecamp keeps them (lists, groups, to-do sets without lists, several sets), every message
board, the project timeline, archived and trashed projects, card tables, page limits and failures
named in Incomplete lines, an inactive account explained; the young and the old project complete."""

import unittest

from fake_accounts import old_project, young_project
from fake_basecamp import stamp
from report_fixtures import ACCOUNT, ReportCase, project_entry, today, todo

PROJECTS = f"/{ACCOUNT}/projects.json"


def recordings(pid):
    return f"/{ACCOUNT}/projects/recordings.json?type=Todo&bucket={pid}&sort=created_at&direction=desc"


def entries(text):
    """The first lines of the report's entries, in order."""
    return [line for line in text.split("\n") if line.startswith("- ")]


class FixtureProjectsTest(ReportCase):
    def test_young_project_reads_its_recordings_in_three_requests(self):
        young = young_project(self.fb, ACCOUNT, "Young", pid=701)
        self.fb.clear_requests()
        text = self.ok("basecamp_get_open_todos", project_id=young["id"], limit=100)
        self.assertTrue(text.startswith("Young — 60 open to-dos\n"), text[:80])
        self.assertNotIn("Incomplete", text)
        self.assertEqual(len(set(entries(text))), 60)
        self.assertEqual(self.targets(), [f"/{ACCOUNT}/projects/701.json", recordings(701),
                                          recordings(701) + "&page=2", recordings(701) + "&page=3"])

    def test_old_project_is_complete(self):
        old = old_project(self.fb, ACCOUNT, "Old", pid=702)
        self.fb.clear_requests()
        text = self.ok("basecamp_get_open_todos", project_id=old["id"], limit=100)
        self.assertTrue(text.startswith("Old — 60 open to-dos\n"), text[:80])
        self.assertNotIn("Incomplete", text)
        titles = [line.split(" — ")[0][2:] for line in entries(text)]
        self.assertEqual(len(set(titles)), 60)
        self.assertIn("Loose end 1", titles)  # kept in the to-do set, outside any list
        self.assertIn("Open 1.2", titles)     # kept in a group of its list
        self.assertIn("Open 30.1", titles)    # in the second to-do set
        self.assertEqual(len(self.fb.requests_to(f"/{ACCOUNT}/projects/recordings.json")), 23)

        self.fb.clear_requests()
        status = self.ok("basecamp_project_status", project_id=old["id"])
        self.assertNotIn("Incomplete", status)
        self.assertIn("Old — 25 open to-dos\n", status)
        messages = status.split("Old — recent messages\n")[1].split("\n\n")[0]
        # The five newest posts of both boards, merged.
        self.assertEqual([line.split(" — ")[0] for line in entries(messages)],
                         ["- Message Board post 1", "- Announcements post 1", "- Message Board post 2",
                          "- Announcements post 2", "- Message Board post 3"])
        activity = status.split("Old — activity from last 7 days\n")[1]
        self.assertEqual(len(entries(activity)), 15)
        self.assertIn("- Note on change 2 — Omar Haddad", activity)  # summary_excerpt, stripped of HTML
        self.assertIn("- Change 1 — Omar Haddad", activity)           # else the title
        self.assertEqual(len(self.fb.requests_to(f"/{ACCOUNT}/projects/702.json")), 1)
        self.assertEqual(len(self.fb.requests_to(f"/{ACCOUNT}/projects/702/timeline.json")), 1)


class TodosWhereverTheyAreTest(ReportCase):
    @staticmethod
    def fixture(pid):
        """Two to-do sets; a list with a group (id pid * 10), a to-do kept outside lists."""
        return {"id": pid, "name": "Everywhere", "todosets": [
            {"title": "To-dos", "todolists": [{"name": "Launch", "todos": [
                {"content": "Keep load < 50% &amp; calm", "due_on": "2030-01-03"},
                {"content": "Done", "completed": True}],
                "groups": [{"id": pid * 10, "name": "Catering", "todos": [
                    {"content": "Taste the menu", "due_on": "2030-01-02"}]}]}],
             "listless": [{"content": "Loose end", "due_on": "2030-01-01"}]},
            {"title": "Backlog", "todolists": [{"name": "Later", "todos": [{"content": "Someday"}]}]}]}

    EXPECTED = [
        "- Someday — due no due date",
        "- Loose end — due 2030-01-01",
        "- Taste the menu — due 2030-01-02",
        "- Keep load < 50% &amp; calm — due 2030-01-03",  # a title is plain text
    ]

    def test_both_readings_find_every_open_todo_once(self):
        for name, pid, history in [("recordings", 801, 0), ("walk", 802, 2300)]:
            with self.subTest(name):
                self.fb.add_project(ACCOUNT, self.fixture(pid))
                self.add_history(pid, history)
                text = self.ok("basecamp_get_open_todos", project_id=pid)
                self.assertTrue(text.startswith("Everywhere — 4 open to-dos\n"), text)
                self.assertEqual(entries(text), self.EXPECTED)
                if history:
                    self.assertTrue(text.endswith(
                        "Incomplete: to-dos kept outside to-do lists were looked for only among the newest 15 of "
                        "2305 to-dos.\n"), text)
                else:
                    self.assertNotIn("Incomplete", text)

    def test_a_failing_group_and_set_are_named(self):
        pid = 803
        project = self.fb.add_project(ACCOUNT, self.fixture(pid))
        self.add_history(pid, 2300)
        backlog = [d for d in project["dock"] if d.get("title") == "Backlog"][0]
        self.fb.set_raw(backlog["url"][len(self.origin):], 500, b"set down")
        self.fb.set_raw(f"/{ACCOUNT}/buckets/{pid}/todolists/{pid * 10}/todos.json", 404, b"group gone")
        text = self.ok("basecamp_get_open_todos", project_id=pid)
        self.assertEqual(entries(text), ["- Loose end — due 2030-01-01", "- Keep load < 50% &amp; calm — due 2030-01-03"])
        self.assertIn("Incomplete: the to-do lists of 1 of 2 to-do sets could not be read "
                      "(Backlog: Basecamp 500 Internal Server Error: set down).\n", text)
        self.assertIn("Incomplete: the to-dos of 1 of 1 groups could not be read "
                      "(Catering: Basecamp 404 Not Found: group gone).\n", text)

    def test_page_limit_of_a_list_is_said(self):
        for name, total, line in [("with the total", None, "(10 of 11)"), ("without it", False, "(10)")]:
            with self.subTest(name):
                pid = 804 if total is None else 805
                self.todo_project(pid, "Long", [(pid * 10, [])], history=2300)
                path = f"/{ACCOUNT}/buckets/{pid}/todolists/{pid * 10}/todos.json"
                self.fb.set_pages(path, [[todo(pid * 100 + i, f"T{i}", "2030-01-01")] for i in range(11)],
                                  total=total)
                text = self.ok("basecamp_get_open_todos", project_id=pid)
                self.assertTrue(text.startswith("Long — 10 open to-dos\n"), text[:80])
                self.assertIn(f"Incomplete: only the first 10 pages of the to-dos of List {pid * 10} were read {line}.\n",
                              text)


class ProjectPagesTest(ReportCase):
    def serve(self, total=None):
        self.fb.set_generated_pages(PROJECTS, 6, 2, lambda i: project_entry(1000 + i, f"P{i}"))
        if total is not None:
            pages = [[project_entry(1000 + p * 2 + i, f"P{p * 2 + i}") for i in range(2)] for p in range(6)]
            self.fb.set_pages(PROJECTS, pages, total=total)

    def test_cut_listings_say_so_only_when_it_matters(self):
        cut = "Incomplete: only the first 5 pages of projects were read (10 of 12).\n"
        cases = [  # name, tool, arguments, total, expected ending (None: no Incomplete line)
            ("list, short", "basecamp_list_projects", {"limit": 50}, None, cut),
            ("list, no total", "basecamp_list_projects", {"limit": 50}, False,
             "Incomplete: only the first 5 pages of projects were read (10).\n"),
            ("list, limit reached", "basecamp_list_projects", {"limit": 5}, None, None),
            ("find, a match", "basecamp_find_project", {"query": "P3"}, None, "- P3 [ID 1003]\n  https://app.example.test/projects/1003\n" + cut),
            ("find, no match", "basecamp_find_project", {"query": "P11"}, None,
             "No matching projects found among the 10 projects read.\n" + cut),
        ]
        for name, tool, arguments, total, ending in cases:
            with self.subTest(name):
                self.serve(total)
                text = self.ok(tool, **arguments)
                if ending is None:
                    self.assertNotIn("Incomplete", text)
                else:
                    self.assertTrue(text.endswith(ending), text)

    def test_archived_and_trashed_projects_are_asked_for(self):
        for status in ("archived", "trashed"):
            self.fb.add_project(ACCOUNT, {"id": 880 if status == "archived" else 881, "name": f"Old {status}",
                                          "status": status})
        self.fb.add_project(ACCOUNT, {"id": 882, "name": "Current"})
        for status, name in [("Archived", "Old archived"), ("trashed", "Old trashed"), ("active", "Current")]:
            with self.subTest(status):
                self.fb.clear_requests()
                text = self.ok("basecamp_list_projects", status=status)
                self.assertIn(f"- {name} [ID", text)
                self.assertTrue(text.startswith("Projects (1):\n"), text)


class MessagePagesTest(ReportCase):
    def test_a_cut_board_is_said_only_while_the_limit_is_not_reached(self):
        self.fb.add_project(ACCOUNT, {"id": 890, "name": "Chatty", "messages": [
            {"subject": f"Post {k}", "created_at": stamp(k + 1)} for k in range(12)]}, page_size=2)
        line = "Incomplete: only the first 5 pages of the messages of Message Board were read (10 of 12).\n"
        text = self.ok("basecamp_get_recent_messages", project_id=890, limit=100)
        self.assertTrue(text.endswith(line), text)
        self.assertEqual(len(entries(text)), 10)
        text = self.ok("basecamp_get_recent_messages", project_id=890, limit=10)
        self.assertNotIn("Incomplete", text)
        self.assertEqual(entries(text)[0].split(" — ")[0], "- Post 0")

    def test_every_board_and_a_failing_one(self):
        project = self.fb.add_project(ACCOUNT, {"id": 891, "name": "Boards", "message_boards": [
            {"title": "Team", "messages": [{"subject": "Team news", "created_at": stamp(5)}]},
            {"title": "Clients", "messages": [{"subject": "Client news", "created_at": stamp(2)}]}]})
        text = self.ok("basecamp_get_recent_messages", project_id=891)
        self.assertEqual([e.split(" — ")[0] for e in entries(text)], ["- Client news", "- Team news"])
        clients = [d for d in project["dock"] if d.get("title") == "Clients"][0]
        self.fb.set_raw(clients["url"][len(self.origin):], 500, b"board down")
        text = self.ok("basecamp_get_recent_messages", project_id=891)
        self.assertEqual([e.split(" — ")[0] for e in entries(text)], ["- Team news"])
        self.assertTrue(text.endswith("Incomplete: the messages of 1 of 2 message boards could not be read "
                                      "(Clients: Basecamp 500 Internal Server Error: board down).\n"), text)


class SnapshotSectionsTest(ReportCase):
    def project(self, pid, card_table=None):
        fixture = {"id": pid, "name": "Snap", "todolists": [{"name": "L", "todos": [
            {"content": "Late", "due_on": today(-2)}, {"content": "Soon", "due_on": today(2)}]}],
            "messages": [{"subject": "Hello", "created_at": stamp(3)}],
            "timeline": [{"title": "Something", "created_at": stamp(1)}]}
        if card_table:
            fixture["card_table"] = card_table
        return self.fb.add_project(ACCOUNT, fixture)

    def break_todos(self, project):
        todoset = [d for d in project["dock"] if d["name"] == "todoset"][0]
        self.fb.fault(recordings(project["id"]), reset=True)
        self.fb.set_raw(todoset["url"][len(self.origin):], 500, b"todos down")

    def break_messages(self, project):
        board = [d for d in project["dock"] if d["name"] == "message_board"][0]
        self.fb.set_raw(board["url"][len(self.origin):], 500, b"board down")

    def break_activity(self, project):
        self.fb.set_raw(f"/{ACCOUNT}/projects/{project['id']}/timeline.json", 500, b"timeline down")

    def test_each_section_failing_alone(self):
        todos_line = ("Open to-dos: could not be read (Basecamp 500 Internal Server Error: todos down).\n\n\n"
                      "Overdue to-dos: could not be read (Basecamp 500 Internal Server Error: todos down).\n")
        cases = [  # name, breaker, line in its place
            ("to-dos", self.break_todos, todos_line),
            ("messages", self.break_messages,
             "Recent messages: could not be read (Basecamp 500 Internal Server Error: board down).\n"),
            ("activity", self.break_activity,
             "Recent activity: could not be read (Basecamp 500 Internal Server Error: timeline down).\n"),
        ]
        for n, (name, breaker, line) in enumerate(cases):
            with self.subTest(name):
                project = self.project(900 + n)
                breaker(project)
                text = self.ok("basecamp_project_status", project_id=project["id"])
                self.assertIn(line, text)
                self.assertEqual(text.count("could not be read"), 2 if name == "to-dos" else 1, text)
                self.assertEqual(text.count("\n\n"), 3, text)  # the separators stay
                self.fb.clear_faults()

    def test_every_section_failing_fails_the_call(self):
        project = self.project(910)
        for breaker in (self.break_todos, self.break_messages, self.break_activity):
            breaker(project)
        self.assertEqual(self.fails("basecamp_project_status", project_id=910),
                         "Error: Basecamp 500 Internal Server Error: todos down")

    def test_card_table_section(self):
        project = self.project(920, {"columns": [("Triage", "Kanban::Triage", 2), ("Doing", "Kanban::Column", 3),
                                                 ("Done", "Kanban::DoneColumn", 7)]})
        text = self.ok("basecamp_project_status", project_id=project["id"])
        self.assertIn("\n\nCard table — 5 open cards: Triage 2, Doing 3, Done 7 (done)\n\n\nSnap — recent messages\n",
                      text)
        plain = self.ok("basecamp_project_status", project_id=self.project(921)["id"])
        self.assertNotIn("Card table", plain)


class InactiveAccountTest(ReportCase):
    def test_every_tool_explains_an_inactive_account(self):
        self.fb.inactive = True
        self.addCleanup(setattr, self.fb, "inactive", False)
        for tool, arguments in [("basecamp_list_projects", {}), ("basecamp_project_status", {"project_id": 1})]:
            with self.subTest(tool):
                self.assertEqual(self.fails(tool, **arguments),
                                 "Error: Basecamp 404 Not Found: the Basecamp account is inactive (an expired trial "
                                 "or a suspension), and Basecamp refuses every request for it until it is "
                                 "reactivated")


if __name__ == "__main__":
    unittest.main()
