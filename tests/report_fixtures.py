"""Shared ground for the report and API-client end-to-end tests: one fake Basecamp and one server
per test class, a token that never needs a refresh, a fixed time zone, and small builders for
projects whose every address is known.

    class MyTest(ReportCase):
        def test_x(self):
            self.serve_project(77, "Apollo", dock=[])
            self.assertEqual(self.ok("basecamp_get_open_todos", project_id=77), "...")
"""

import unittest
from datetime import datetime, timedelta, timezone
from zoneinfo import ZoneInfo

from fake_basecamp import OMIT, FakeBasecamp, page_answer
from harness import Server

ACCOUNT = 5550001
TZ_NAME = "America/New_York"
ZONE = ZoneInfo(TZ_NAME)
UA = "QuillmereReports/1.0 (qa@example.test)"
TOKEN = {"access_token": "tok", "refresh_token": "r", "expires_at": 0, "account_id": ACCOUNT,
         "account_name": "Acme"}
APP = "https://app.example.test"  # app_url values only show in the reports; nothing fetches them


def today(offset=0):
    """The server's local date moved by offset days, as YYYY-MM-DD."""
    return (datetime.now(ZONE).date() + timedelta(days=offset)).isoformat()


def days_ago_utc(moment, days):
    """moment (aware) moved back by days calendar days in the server's zone, wall time kept, in UTC."""
    local = moment.astimezone(ZONE)
    wall = local.replace(tzinfo=None) - timedelta(days=days)
    return wall.replace(tzinfo=ZONE).astimezone(timezone.utc)


def start_server(fb, **env):
    return Server(fake=fb, token=TOKEN, env={"TZ": TZ_NAME, "BASECAMP_USER_AGENT": UA, **env}).start()


class ReportCase(unittest.TestCase):
    """A fake Basecamp and a server connected to it, shared by the tests of one class. Faults and the
    request record are cleared before each test; routes stay, so tests use their own project IDs.
    `server_env` adds settings of the server (e.g. the toolsets it offers)."""

    server_env = {}

    @classmethod
    def setUpClass(cls):
        cls.fb = FakeBasecamp().start()
        try:
            cls.srv = start_server(cls.fb, **cls.server_env)
        except Exception:
            cls.fb.stop()
            raise
        cls.origin = cls.fb.origin

    @classmethod
    def tearDownClass(cls):
        cls.srv.stop()
        cls.fb.stop()

    def setUp(self):
        self.fb.clear_faults()
        self.fb.clear_requests()

    # Calls.
    def call(self, tool, arguments):
        return self.srv.call_tool(tool, arguments)

    def ok(self, tool, **arguments):
        text, is_error = self.call(tool, arguments)
        self.assertFalse(is_error, text)
        return text

    def fails(self, tool, **arguments):
        text, is_error = self.call(tool, arguments)
        self.assertTrue(is_error, text)
        return text

    def targets(self):
        return [r.target for r in self.fb.requests]

    # Fixtures.
    def api(self, path):
        """The fake's address for an account-relative path."""
        return f"{self.origin}/{ACCOUNT}{path}"

    def serve_project(self, pid, name, dock, **fields):
        doc = {"id": pid, "status": "active", "name": name, "description": "",
               "created_at": "2024-01-02T03:04:05.000Z", "updated_at": "2024-05-06T07:08:09.000Z",
               "url": self.api(f"/projects/{pid}.json"), "app_url": f"{APP}/projects/{pid}", "dock": dock}
        doc.update(fields)
        self.fb.set_json(f"/{ACCOUNT}/projects/{pid}.json", doc)
        return doc

    def dock_item(self, name, item_id, pid, kind, enabled=True, url=None):
        return {"id": item_id, "title": name, "name": name, "enabled": enabled,
                "url": self.api(f"/buckets/{pid}/{kind}/{item_id}.json") if url is None else url,
                "app_url": f"{APP}/buckets/{pid}/{kind}/{item_id}"}

    def todo_project(self, pid, name, lists, todoset_id=None, history=0):
        """A project whose enabled to-do set holds lists: [(list id, [to-do dicts])]. Each list's
        to-dos are served at its built address, which its todos_url and url also name, and among
        the project's to-do recordings. `history` completed to-dos more in the recordings make the
        history too long to read whole, so that the report walks the lists instead."""
        todoset_id = todoset_id or pid * 100
        self.serve_project(pid, name, [self.dock_item("todoset", todoset_id, pid, "todosets")])
        lists_path = f"/buckets/{pid}/todosets/{todoset_id}/todolists.json"
        self.fb.set_json(f"/{ACCOUNT}/buckets/{pid}/todosets/{todoset_id}.json",
                         {"id": todoset_id, "title": "To-dos", "todolists_url": self.api(lists_path)})
        docs, recordings = [], []
        for list_id, todos in lists:
            path = f"/buckets/{pid}/todolists/{list_id}/todos.json"
            groups = f"/buckets/{pid}/todolists/{list_id}/groups.json"
            docs.append({"id": list_id, "name": f"List {list_id}", "title": f"List {list_id}",
                         "url": self.api(path), "todos_url": self.api(path), "groups_url": self.api(groups),
                         "app_url": f"{APP}/todolists/{list_id}"})
            self.fb.set_pages(f"/{ACCOUNT}{path}", [todos])
            self.fb.set_pages(f"/{ACCOUNT}{groups}", [[]])
            parent = {"id": list_id, "title": f"List {list_id}", "type": "Todolist"}
            recordings += [{"type": "Todo", "bucket": {"id": pid}, "parent": parent, "id": list_id * 1000 + n,
                            **{k: v for k, v in t.items() if v is not OMIT}} for n, t in enumerate(todos)]
        self.fb.set_pages(f"/{ACCOUNT}{lists_path}", [docs])
        self.add_history(pid, history)
        self.fb.add_recordings(ACCOUNT, recordings)

    def add_history(self, pid, count):
        """`count` completed to-dos of the project, older than any other, in its recordings only."""
        parent = {"id": pid * 1000, "title": "Archive", "type": "Todolist"}
        self.fb.add_recordings(ACCOUNT, [
            {"type": "Todo", "id": pid * 100000 + i, "bucket": {"id": pid}, "parent": parent, "completed": True,
             "content": f"Old {i}", "created_at": "2001-01-01T00:00:00Z"} for i in range(count)])

    def serve_sorted(self, path, items, page_size):
        """A collection that honours sort=created_at&direction=desc|asc, in pages of page_size."""
        def answer(req):
            ordered = list(items)
            if req.query.get("sort") == ["created_at"]:
                ordered.sort(key=lambda d: d.get("created_at") or "", reverse=req.query.get("direction") != ["asc"])
            pages = [ordered[i:i + page_size] for i in range(0, len(ordered), page_size)] or [[]]
            return page_answer(self.fb, req, pages)
        self.fb.set_handler_answer(path, answer)


def todo(tid, content, due_on=None, assignees=(), completed=False):
    return {"id": tid, "content": content, "title": content, "due_on": due_on, "completed": completed,
            "assignees": [a if isinstance(a, dict) else {"name": a} for a in assignees],
            "app_url": f"{APP}/todos/{tid}"}


def project_entry(pid, name, status="active"):
    return {"id": pid, "name": name, "status": status, "app_url": f"{APP}/projects/{pid}"}
