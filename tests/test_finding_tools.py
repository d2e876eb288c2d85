"""The account toolset's finding and reading tools through the real binary against the fake
Basecamp: the search, one item read by its address with its comments, and a project's card table."""

import unittest

from fake_basecamp import FakeBasecamp, add_sample
from fake_finding import Finding
from harness import Server
from report_fixtures import ACCOUNT, TOKEN, ReportCase

APP = "https://3.basecamp.com"
CONTRACT = "<div>The <strong>contract</strong> for the hall &amp; the stage.</div>"


def step(title, done):
    return {"title": title, "completed": done, "due_on": None, "assignees": []}


class FindingCase(ReportCase):
    """A server offering every toolset, with the fake's finding side for the account."""

    server_env = {"MCP_TOOLSETS": "all"}

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.finding = Finding(cls.fb, ACCOUNT)

    def paths(self):
        return sorted(r.path for r in self.fb.requests)


class SearchTest(FindingCase):
    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        f = cls.finding
        cls.doc = f.item(7, "documents", {"id": 71, "title": "Venue contract", "content": CONTRACT}, bucket_name="Apollo")
        cls.todo = f.item(8, "todos", {"id": 81, "title": "Sign the contract"}, bucket_name="Zephyr")

    def test_hits_with_kind_project_address_and_excerpt(self):
        document = ("- Document — Venue contract — Apollo\n"
                    f"  {APP}/{ACCOUNT}/buckets/7/documents/71\n  The contract for the hall & the stage.\n")
        todo = f"- To-do — Sign the contract — Zephyr\n  {APP}/{ACCOUNT}/buckets/8/todos/81\n"
        cases = [  # name, arguments, target, text
            ("every kind", {"query": "contract"}, "q=contract&per_page=20",
             'Search for "contract" — 2 results\n' + document + todo),
            ("a kind in any letter case, one project", {"query": "Contract", "type": "document", "project_id": 7},
             "q=Contract&type=Document&bucket_id=7&per_page=20",
             'Search for "Contract" (type Document, project 7) — 1 result\n' + document),
            ("the limit asks for that many", {"query": "contract", "limit": 1}, "q=contract&per_page=1",
             'Search for "contract" — 1 result\n' + document +
             "More results exist: narrow the search to one kind or one project, or ask for more (at most 50).\n"),
            ("nothing found", {"query": "zebra & co"}, "q=zebra+%26+co&per_page=20",
             'Search for "zebra & co" — 0 results\nNo results found.\n'),
        ]
        for name, arguments, query, expected in cases:
            with self.subTest(name):
                self.fb.clear_requests()
                self.assertEqual(self.ok("basecamp_search", **arguments), expected)
                self.assertEqual(self.targets(), [f"/{ACCOUNT}/search.json?{query}"])

    def test_invalid_arguments_are_refused_without_a_request(self):
        cases = [  # name, arguments, error
            ("no query", {}, "Error: query is required"),
            ("a blank query", {"query": " \t"}, "Error: query is required"),
            ("an unknown type", {"query": "x", "type": "Project"}, 'Error: type "Project" is not one of Todo, '),
        ]
        for name, arguments, error in cases:
            with self.subTest(name):
                self.fb.clear_requests()
                self.assertTrue(self.fails("basecamp_search", **arguments).startswith(error))
                self.assertEqual(self.fb.requests, [])

    def test_an_error_from_basecamp(self):
        path = f"/{ACCOUNT}/search.json"
        self.fb.set_json(path, {"error": "boom"}, status=500)
        try:
            self.assertTrue(self.fails("basecamp_search", query="contract").startswith("Error: Basecamp 500"))
        finally:
            self.fb.set_handler_answer(path, self.finding._search)


class ReadItemTest(FindingCase):
    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        f = cls.finding
        cls.todo = f.item(7, "todos", {"id": 72, "title": "Book the venue", "due_on": "2026-03-20",
                                       "created_at": "2026-03-01T09:00:00.000Z",
                                       "assignees": [{"name": "Maya Chen"}], "description": CONTRACT,
                                       "parent": {"id": 700, "title": "Launch", "type": "Todolist"}},
                          comments=[("Omar Haddad", "<div>Two venues replied.</div>"),
                                    ("Maya Chen", "<div>Take the hall.</div>")], bucket_name="Apollo")
        cls.long = f.item(7, "messages", {"id": 73, "title": "Kick-off", "created_at": "2026-03-01T09:00:00.000Z"},
                          comments=[("Lena Novak", f"<div>Note {n + 1}</div>") for n in range(20)], bucket_name="Apollo")

    def test_a_todo_by_its_app_url_or_its_api_url(self):
        expected = ("To-do — Book the venue\n"
                    f"  {APP}/{ACCOUNT}/buckets/7/todos/72\n"
                    "Project: Apollo — list Launch\nOpen — due 2026-03-20 — assigned to Maya Chen\n"
                    "Created by Dana Reyes on 2026-03-01\n\nThe contract for the hall & the stage.\n\n"
                    "Comments (2), newest last:\n- Omar Haddad — {0}\n  Two venues replied.\n"
                    "- Maya Chen — {1}\n  Take the hall.\n")
        for name, url in [("app_url", self.todo["app_url"] + "#__recording_1"), ("API url", self.todo["url"])]:
            with self.subTest(name):
                self.fb.clear_requests()
                text = self.ok("basecamp_read_item", url=url)
                dates = [line.split(" — ")[1] for line in text.splitlines() if line.startswith("- ")]
                self.assertEqual(text, expected.format(*dates))
                self.assertEqual(self.paths(), [f"/{ACCOUNT}/buckets/7/recordings/72/comments.json",
                                                f"/{ACCOUNT}/buckets/7/todos/72.json"])

    def test_a_schedule_entry_without_comments(self):
        entry = self.finding.item(7, "schedule_entries", {
            "id": 75, "title": "Launch party", "created_at": "2026-03-01T09:00:00.000Z",
            "starts_at": "2026-03-20T18:00:00.000-04:00", "ends_at": "2026-03-20T22:00:00.000-04:00",
            "participants": [{"name": "Maya Chen"}, {"name": "Omar Haddad"}],
            "description": "<div>On the terrace</div>"}, bucket_name="Apollo")
        self.assertEqual(self.ok("basecamp_read_item", url=entry["url"]), (
            f"Schedule entry — Launch party\n  {entry['app_url']}\nProject: Apollo\n"
            "When: 2026-03-20 18:00 to 2026-03-20 22:00\nWith: Maya Chen, Omar Haddad\n"
            "Created by Dana Reyes on 2026-03-01\n\nOn the terrace\n\nComments (0):\nNo comments found.\n"))

    def test_comments_over_pages_cut_to_the_newest(self):
        text = self.ok("basecamp_read_item", url=self.long["app_url"], limit=3)
        self.assertIn("Comments (the last 3 of 20), newest last:\n", text)
        self.assertEqual([line for line in text.splitlines() if line.startswith("  Note")],
                         ["  Note 18", "  Note 19", "  Note 20"])
        self.assertEqual(len(self.fb.requests_to(f"/{ACCOUNT}/buckets/7/recordings/73/comments.json")), 2)

    def test_addresses_elsewhere_are_refused_and_never_fetched(self):
        cases = [  # name, url, error
            ("another origin", f"https://evil.example/{ACCOUNT}/buckets/7/todos/72",
             "only addresses of the Basecamp web app https://3.basecamp.com or of its API"),
            ("the fake's own origin, not the app's", f"{self.origin}/{ACCOUNT}/buckets/7/todos/72",
             "only addresses of the Basecamp web app"),
            ("another account", f"{APP}/999/buckets/7/todos/72",
             f"it belongs to Basecamp account 999, not to the connected account {ACCOUNT}"),
            ("another kind", f"{APP}/{ACCOUNT}/buckets/7/todolists/72", '"todolists" is not a kind of item'),
            ("no item", f"{APP}/{ACCOUNT}/projects/7", "not the address of one item"),
            ("no address", "", "url is required"),
        ]
        for name, url, error in cases:
            with self.subTest(name):
                self.fb.clear_requests()
                self.assertIn(error, self.fails("basecamp_read_item", url=url))
                self.assertEqual(self.fb.requests, [])

    def test_an_item_basecamp_does_not_have(self):
        text = self.fails("basecamp_read_item", url=f"{APP}/{ACCOUNT}/buckets/7/documents/404")
        self.assertTrue(text.startswith("Error: Basecamp 404"), text)

    def test_comments_that_cannot_be_read_are_said(self):
        item = self.finding.item(7, "documents", {"id": 74, "title": "Notes"}, bucket_name="Apollo")
        self.fb.set_json(f"/{ACCOUNT}/buckets/7/recordings/74/comments.json", {"error": "boom"}, status=500)
        text = self.ok("basecamp_read_item", url=item["app_url"])
        self.assertTrue(text.startswith(f"Document — Notes\n  {item['app_url']}\n"), text)
        self.assertIn("\nIncomplete: the comments could not be read (Basecamp 500", text)


class CardTableTest(FindingCase):
    def board(self, pid):
        self.serve_project(pid, "Apollo", [self.dock_item("kanban_board", pid * 10, pid, "card_tables")])
        return self.finding.card_table(pid, pid * 10, [
            ("Triage", "Kanban::Triage", [{"id": pid * 100 + 1, "title": "Idea"}]),
            ("Doing", "Kanban::Column", [
                {"id": pid * 100 + 2, "title": "Footer", "due_on": "2026-03-20", "assignees": [{"name": "Ann"}],
                 "steps": [step("Draft", True), step("Review", False)]},
                {"id": pid * 100 + 3, "title": "Logo"}]),
            ("Done", "Kanban::DoneColumn", [])], bucket_name="Apollo")

    def card(self, pid, n):
        return f"{APP}/{ACCOUNT}/buckets/{pid}/card_tables/cards/{pid * 100 + n}"

    def test_every_column(self):
        self.board(31)
        self.assertEqual(self.ok("basecamp_get_card_table", project_id=31), (
            "Apollo — Card Table — 3 cards in 3 columns: Triage 1, Doing 2, Done 0\n"
            f"  {APP}/{ACCOUNT}/buckets/31/card_tables/310\n"
            f"Triage — 1 card\n- Idea — due no due date\n  {self.card(31, 1)}\n"
            f"Doing — 2 cards\n- Footer — due 2026-03-20 — Ann\n  {self.card(31, 2)}\n"
            f"- Logo — due no due date\n  {self.card(31, 3)}\n"
            "Done — 0 cards (done)\nNo cards found.\n"))
        # The project, the table, and the two columns that have cards.
        self.assertEqual(len(self.fb.requests), 4)
        self.assertEqual(self.ok("basecamp_get_card_table", project_id=31, column=" "),
                         self.ok("basecamp_get_card_table", project_id=31))

    def test_one_column_with_its_steps(self):
        self.board(32)
        self.assertEqual(self.ok("basecamp_get_card_table", project_id=32, column=" DOING", limit=1), (
            "Apollo — Card Table — 3 cards in 3 columns: Triage 1, Doing 2, Done 0\n"
            f"  {APP}/{ACCOUNT}/buckets/32/card_tables/320\n"
            f"Doing — 2 cards, the first 1 shown\n- Footer — due 2026-03-20 — Ann — steps 1/2 done\n  {self.card(32, 2)}\n"))
        self.assertEqual(len(self.fb.requests_to(f"/{ACCOUNT}/buckets/32/card_tables/cards/")), 1)

    def test_refusals_and_errors(self):
        self.board(33)
        self.serve_project(34, "Plain", [])
        columns = self.api("/buckets/33/card_tables/lists/")
        cases = [  # name, arguments, error
            ("an unknown column", {"project_id": 33, "column": "Blocked"},
             'Error: the card table "Card Table" has no column "Blocked"; its columns are "Triage", "Doing", "Done"'),
            ("no project", {}, "Error: project_id is required"),
            ("a project Basecamp does not have", {"project_id": 35}, "Error: Basecamp 404"),
        ]
        for name, arguments, error in cases:
            with self.subTest(name):
                self.fb.clear_requests()
                self.assertTrue(self.fails("basecamp_get_card_table", **arguments).startswith(error))
                self.assertFalse([r for r in self.fb.requests if (self.origin + r.path).startswith(columns)])
        self.assertEqual(self.ok("basecamp_get_card_table", project_id=34), "Plain has no card table.\n")

    def test_a_column_that_cannot_be_read_is_said(self):
        lists = self.board(36)
        self.fb.set_json(lists[1]["cards_url"][len(self.origin):], {"error": "boom"}, status=500)
        text = self.ok("basecamp_get_card_table", project_id=36)
        self.assertIn("\nDoing — 2 cards, not read\nDone — 0 cards (done)\n", text)
        self.assertTrue(text.endswith("Incomplete: the cards of 1 of 2 columns could not be read (Doing: Basecamp 500 "
                                      "Internal Server Error: {\"error\":\"boom\"}).\n"), text)


class ToolsetTest(unittest.TestCase):
    def test_offered_only_when_chosen(self):
        with FakeBasecamp() as fb:
            srv = Server(fake=fb, token=TOKEN).start()
            try:
                text, is_error = srv.call_tool("basecamp_search", {"query": "x"})
                self.assertTrue(is_error)
                self.assertEqual(text, 'Error: unknown tool "basecamp_search"')
            finally:
                srv.stop()
            srv = Server(fake=fb, token=TOKEN, env={"MCP_TOOLSETS": "account"}).start()
            try:
                _, doc = srv.rpc("tools/list")
                tools = {t["name"]: t for t in doc["result"]["tools"]}
                for name, required in [("basecamp_search", ["query"]), ("basecamp_read_item", ["url"]),
                                       ("basecamp_get_card_table", ["project_id"])]:
                    self.assertEqual(tools[name]["inputSchema"]["required"], required, name)
                    self.assertTrue(tools[name]["annotations"]["readOnlyHint"], name)
                    self.assertIn("maximum", tools[name]["inputSchema"]["properties"]["limit"], name)
                self.assertNotIn("basecamp_list_projects", tools)
            finally:
                srv.stop()


class SampleAccountTest(unittest.TestCase):
    """The demo's sample account: a search's address reads back, cards and all."""

    def test_search_then_read(self):
        with FakeBasecamp() as fb:
            add_sample(fb)
            srv = Server(fake=fb, token=TOKEN, env={"MCP_TOOLSETS": "all",
                                                    "BASECAMP_APP_ORIGIN": f"{fb.origin}/app"}).start()
            try:
                text, is_error = srv.call_tool("basecamp_search", {"query": "venue", "type": "Todo"})
                self.assertFalse(is_error, text)
                url = text.splitlines()[2].strip()
                text, is_error = srv.call_tool("basecamp_read_item", {"url": url})
                self.assertFalse(is_error, text)
                self.assertIn("Comments (3), newest last:", text)
            finally:
                srv.stop()


if __name__ == "__main__":
    unittest.main()
