"""Self-test of the fake Basecamp: routes, pagination, recording, faults, OAuth, fixtures."""

import http.client
import json
import os
import socket
import subprocess
import sys
import unittest
import urllib.parse

from fake_accounts import old_project
from fake_basecamp import OMIT, FakeBasecamp, geared


class FakeTestCase(unittest.TestCase):
    def setUp(self):
        self.fb = FakeBasecamp().start()
        self.addCleanup(self.fb.stop)
        self.conn = self.connect()

    def connect(self):
        conn = http.client.HTTPConnection("127.0.0.1", self.fb.port, timeout=30)
        self.addCleanup(conn.close)
        return conn

    def fetch(self, target, method="GET", body=None, headers=None, conn=None):
        conn = conn or self.conn
        conn.request(method, target, body=body, headers=headers or {})
        resp = conn.getresponse()
        return resp, resp.read()


class RoutesTest(FakeTestCase):
    def test_pages_link_to_the_next_page_over_one_connection(self):
        self.fb.set_pages("/1/projects.json", [[{"id": 1}, {"id": 2}], [{"id": 3}], [{"id": 4}]])
        cases = [  # target, records, Link
            ("/1/projects.json", [1, 2], f'<{self.fb.origin}/1/projects.json?page=2>; rel="next"'),
            ("/1/projects.json?page=2", [3], f'<{self.fb.origin}/1/projects.json?page=3>; rel="next"'),
            ("/1/projects.json?page=3", [4], None),
            ("/1/projects.json?page=9", [], None),
            ("/1/projects.json?since=X%3A1", [1, 2],
             f'<{self.fb.origin}/1/projects.json?since=X%3A1&page=2>; rel="next"'),
        ]
        for target, ids, link in cases:
            with self.subTest(target=target):
                resp, body = self.fetch(target)
                self.assertEqual(resp.status, 200)
                self.assertEqual([r["id"] for r in json.loads(body)], ids)
                self.assertEqual(resp.getheader("Link"), link)
                self.assertEqual(resp.getheader("X-Total-Count"), "4")
        self.assertEqual(self.fb.connections, 1)
        self.assertEqual({r.connection for r in self.fb.requests}, {1})

    def test_a_304_stands_for_the_body_and_the_collection_headers(self):
        self.fb.set_pages("/1/projects.json", [[{"id": 1}], [{"id": 2}]])
        resp, _ = self.fetch("/1/projects.json")
        tag = resp.getheader("ETag")
        resp, body = self.fetch("/1/projects.json", headers={"If-None-Match": tag})
        self.assertEqual((resp.status, body), (304, b""))
        self.assertEqual(resp.getheader("Link"), f'<{self.fb.origin}/1/projects.json?page=2>; rel="next"')
        self.assertEqual(resp.getheader("X-Total-Count"), "2")
        self.assertEqual(self.fb.not_modified, 1)
        # The same first page in a longer collection: another Link and total, another tag.
        self.fb.set_pages("/1/projects.json", [[{"id": 1}], [{"id": 2}], [{"id": 3}]])
        resp, body = self.fetch("/1/projects.json", headers={"If-None-Match": tag})
        self.assertEqual(resp.status, 200)
        self.assertNotEqual(resp.getheader("ETag"), tag)

    def test_documents_raw_answers_handlers_and_unknown_paths(self):
        self.fb.set_json("/1/projects/7.json?ignored=1", {"id": 7, "name": "Ünïcode"})
        self.fb.set_raw("/html", 503, b"<html>down</html>", {"Content-Type": "text/html"}, reason="Busy")
        self.fb.set_handler("/echo", lambda req: (299, {"q": req.query["a"]}, {"X-Seen": req.method}))
        cases = [  # target, status, reason, content type, body
            ("/1/projects/7.json?x=1", 200, "OK", "application/json; charset=utf-8",
             '{"id":7,"name":"Ünïcode"}'.encode()),
            ("/html", 503, "Busy", "text/html", b"<html>down</html>"),
            ("/echo?a=1&a=2", 299, "", "application/json; charset=utf-8", b'{"q":["1","2"]}'),
            ("/nowhere", 404, "Not Found", "application/json; charset=utf-8",
             b'{"status":404,"error":"Not Found"}'),
        ]
        for target, status, reason, ctype, want in cases:
            with self.subTest(target=target):
                resp, body = self.fetch(target)
                self.assertEqual((resp.status, resp.reason, resp.getheader("Content-Type")), (status, reason, ctype))
                self.assertEqual(body, want)
        self.assertEqual(self.fb.connections, 1)

    def test_generated_pages(self):
        self.fb.set_generated_pages("/big.json", pages=3, per_page=100, make=lambda i: {"id": i})
        resp, body = self.fetch("/big.json?page=3")
        self.assertEqual([r["id"] for r in json.loads(body)], list(range(200, 300)))
        self.assertIsNone(resp.getheader("Link"))


class RecordingTest(FakeTestCase):
    def test_requests_are_recorded_in_order_with_headers_and_body(self):
        self.fetch("/a/b.json?since=2024-01-01T00%3A00%3A00Z", headers={"Authorization": "Bearer t1"})
        self.fetch("/authorization/token", "POST", "type=refresh&refresh_token=r%2B1",
                   {"Content-Type": "application/x-www-form-urlencoded"})
        first, second = self.fb.requests
        self.assertEqual((first.method, first.target, first.path),
                         ("GET", "/a/b.json?since=2024-01-01T00%3A00%3A00Z", "/a/b.json"))
        self.assertEqual(first.headers.get("authorization"), "Bearer t1")
        self.assertEqual(second.body, b"type=refresh&refresh_token=r%2B1")
        self.assertEqual(second.form, {"type": ["refresh"], "refresh_token": ["r+1"]})
        self.assertEqual([r.target for r in self.fb.requests_to("/authorization")], ["/authorization/token"])
        self.fb.clear_requests()
        self.assertEqual(self.fb.requests, [])


class FaultTest(FakeTestCase):
    def test_faults_break_the_answer(self):
        cases = [  # name, fault, expected exception
            ("truncate", {"truncate": True}, http.client.IncompleteRead),
            ("reset", {"reset": True}, ConnectionResetError),
        ]
        self.fb.set_json("/doc.json", {"text": "x" * 1000})
        for name, options, error in cases:
            with self.subTest(name):
                fault = self.fb.fault("/doc.json", **options)
                conn = self.connect()
                with self.assertRaises(error):
                    self.fetch("/doc.json", conn=conn)
                self.assertEqual(fault.count, 1)

    def test_fault_limited_by_target_and_times(self):
        self.fb.set_pages("/p.json", [[1], [2]])
        fault = self.fb.fault("/p.json?page=2", delay=0.05, reset=True, times=1)
        self.assertEqual(json.loads(self.fetch("/p.json")[1]), [1])
        with self.assertRaises(ConnectionResetError):
            self.fetch("/p.json?page=2")
        self.assertEqual(json.loads(self.fetch("/p.json?page=2", conn=self.connect())[1]), [2])
        self.assertEqual(fault.count, 1)

    def test_stall_reports_the_client_going_away(self):
        self.fb.set_json("/slow.json", {})
        fault = self.fb.fault("/slow.json", stall=30)
        sock = socket.create_connection(("127.0.0.1", self.fb.port), timeout=30)
        sock.sendall(b"GET /slow.json HTTP/1.1\r\nHost: x\r\n\r\n")
        self.assertTrue(fault.hit.wait(10))
        self.assertFalse(fault.client_gone.is_set())
        sock.close()
        self.assertTrue(fault.client_gone.wait(10))


class AuthorizationTest(FakeTestCase):
    def test_oauth_flow_and_bearer_check(self):
        self.fb.require_auth = True
        self.fb.set_json("/5550001/projects.json", [])
        query = urllib.parse.urlencode({"client_id": "c", "redirect_uri": "http://127.0.0.1:9/cb?x=1",
                                        "state": "s1", "type": "web_server"})
        resp, _ = self.fetch("/authorization/new?" + query)
        self.assertEqual((resp.status, resp.getheader("Location")),
                         (302, "http://127.0.0.1:9/cb?x=1&code=fake-auth-code&state=s1"))
        form = {"Content-Type": "application/x-www-form-urlencoded"}
        _, body = self.fetch("/authorization/token", "POST", "grant_type=authorization_code&code=fake-auth-code", form)
        tokens = json.loads(body)
        self.assertEqual(set(tokens), {"access_token", "refresh_token", "expires_in"})
        for accepted in ["type=web_server&code=c", "type=refresh&refresh_token=r", "grant_type=refresh_token&refresh_token=r"]:
            _, body = self.fetch("/authorization/token", "POST", accepted, form)
            self.assertNotEqual(json.loads(body)["access_token"], tokens["access_token"])
        for refused in ["type=password", "grant_type=password", "grant_type=refresh_token"]:
            resp, _ = self.fetch("/authorization/token", "POST", refused, form)
            self.assertEqual(resp.status, 400, refused)
        resp, _ = self.fetch("/authorization/new?" + urllib.parse.urlencode({"redirect_uri": "http://127.0.0.1:9/cb"}))
        self.assertEqual(resp.status, 400, "no response_type")
        _, body = self.fetch("/authorization.json")
        account = json.loads(body)["accounts"][0]
        self.assertEqual((account["id"], account["product"]), (5550001, "bc3"))
        for token, status in [("", 401), ("Bearer nope", 401), ("Bearer " + tokens["access_token"], 200)]:
            with self.subTest(token=token):
                self.assertEqual(self.fetch("/5550001/projects.json", headers={"Authorization": token})[0].status,
                                 status)

    def test_approve_page_redirects_only_when_its_button_is_pressed(self):
        self.fb.approve_page = True
        self.fb.account_name = "R&D <Co>"
        query = urllib.parse.urlencode({"client_id": "c", "redirect_uri": "http://127.0.0.1:9/cb", "state": "s2",
                                        "response_type": "code"})
        resp, page = self.fetch("/authorization/new?" + query)
        self.assertEqual((resp.status, resp.getheader("Content-Type")), (200, "text/html; charset=utf-8"))
        page = page.decode()
        self.assertIn("<h1>R&amp;D &lt;Co&gt;</h1>", page)
        self.assertIn('<form method="post" action="/authorization/new">', page)
        for name, value in [("redirect_uri", "http://127.0.0.1:9/cb"), ("state", "s2"), ("client_id", "c")]:
            self.assertIn(f'<input type="hidden" name="{name}" value="{value}">', page)
        self.assertIn('<button type="submit" name="approve" value="yes">Yes, I\'ll allow access</button>', page)
        form = urllib.parse.urlencode({"redirect_uri": "http://127.0.0.1:9/cb", "state": "s2", "response_type": "code",
                                       "approve": "yes"})
        resp, _ = self.fetch("/authorization/new", "POST", form,
                             {"Content-Type": "application/x-www-form-urlencoded"})
        self.assertEqual((resp.status, resp.getheader("Location")),
                         (302, "http://127.0.0.1:9/cb?code=fake-auth-code&state=s2"))


class FixtureTest(FakeTestCase):
    def get(self, url):
        self.assertTrue(url.startswith(self.fb.origin), url)
        resp, body = self.fetch(url[len(self.fb.origin):])
        self.assertEqual(resp.status, 200, url)
        return json.loads(body), resp.getheader("Link")

    def test_project_walk_from_dock_to_records(self):
        project = self.fb.add_project(7, {
            "id": 42, "name": "Apollo", "status": "archived",
            "todolists": [{"name": "L1", "todos": [{"content": "a", "due_on": "2024-01-02", "assignees": ["Ann"]},
                                                  {"content": "b", "completed": True}, {"content": "c"},
                                                  {"content": "d"}],
                           "groups": [{"name": "G1", "todos": [{"content": "g"}]}]}],
            "listless": [{"content": "loose"}],
            "messages": [{"subject": "Hi", "creator": "Bob", "created_at": "2024-01-01T10:00:00.000+01:00"}],
            "timeline": [{"title": "did", "app_url": OMIT}],
            "message_board_doc": {"messages_url": OMIT},
            "card_table": {"columns": [("Doing", "Kanban::Column", 2)]},
        }, page_size=2)
        self.assertEqual(self.get(f"{self.fb.origin}/7/projects/42.json")[0], project)
        dock = {d["name"]: d for d in project["dock"]}
        todoset, _ = self.get(dock["todoset"]["url"])
        lists, _ = self.get(todoset["todolists_url"])
        # A list's to-dos are its open ones; completed=true gives the others.
        todos, link = self.get(lists[0]["todos_url"])
        self.assertEqual([(t["content"], t["due_on"], t["completed"]) for t in todos],
                         [("a", "2024-01-02", False), ("c", None, False)])
        self.assertEqual(todos[0]["assignees"][0]["name"], "Ann")
        self.assertEqual([t["content"] for t in self.get(link[1:link.index(">")])[0]], ["d"])
        self.assertEqual([t["content"] for t in self.get(lists[0]["todos_url"] + "?completed=true")[0]], ["b"])
        groups, _ = self.get(lists[0]["groups_url"])
        self.assertEqual([t["content"] for t in self.get(groups[0]["todos_url"])[0]], ["g"])
        # Every to-do is among the recordings, newest first, wherever it is kept.
        recordings, _ = self.get(f"{self.fb.origin}/7/projects/recordings.json?type=Todo&bucket=42")
        self.assertEqual([t["content"] for t in recordings], ["loose", "g", "d", "c", "b", "a"])
        self.assertEqual(recordings[0]["parent"]["type"], "Todoset")
        board, _ = self.get(dock["message_board"]["url"])
        self.assertNotIn("messages_url", board)
        messages, _ = self.get(f"{self.fb.origin}/7/buckets/42/message_boards/{dock['message_board']['id']}/messages.json")
        self.assertEqual((messages[0]["subject"], messages[0]["creator"]["name"]), ("Hi", "Bob"))
        timeline, _ = self.get(f"{self.fb.origin}/7/projects/42/timeline.json")
        self.assertEqual(timeline[0]["title"], "did")
        self.assertNotIn("app_url", timeline[0])
        table, _ = self.get(dock["kanban_board"]["url"])
        self.assertEqual([(c["title"], c["cards_count"]) for c in table["lists"]], [("Doing", 2)])
        # Basecamp lists active projects unless asked for another status.
        self.assertEqual(self.get(f"{self.fb.origin}/7/projects.json")[0], [])
        self.assertEqual([p["id"] for p in self.get(f"{self.fb.origin}/7/projects.json?status=archived")[0]], [42])

    def test_geared_pages_with_total(self):
        self.assertEqual([len(p) for p in geared(list(range(300)))], [15, 30, 50, 100, 100, 5])
        old = old_project(self.fb, 7)
        resp, body = self.fetch(f"/7/projects/recordings.json?type=Todo&bucket={old['id']}")
        self.assertEqual((resp.getheader("X-Total-Count"), len(json.loads(body))), ("2060", 15))
        self.assertEqual(self.fetch("/7/projects/recordings.json")[0].status, 400)  # type is required

    def test_dock_overrides(self):
        project = self.fb.add_project(7, {"todoset": {"enabled": False}, "message_board": False})
        names = [(d["name"], d["enabled"]) for d in project["dock"]]
        self.assertIn(("todoset", False), names)
        self.assertNotIn("message_board", [n for n, _ in names])


class StandaloneTest(unittest.TestCase):
    def test_sample_server_prints_its_origin_and_serves(self):
        here = os.path.dirname(os.path.abspath(__file__))
        proc = subprocess.Popen([sys.executable, os.path.join(here, "fake_basecamp.py"), "--sample"],
                                stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        self.addCleanup(proc.stdout.close)
        self.addCleanup(proc.wait, 10)
        self.addCleanup(proc.kill)
        origin = proc.stdout.readline().strip()
        self.assertRegex(origin, r"^http://127\.0\.0\.1:\d+$")
        conn = http.client.HTTPConnection(origin[len("http://"):], timeout=30)
        self.addCleanup(conn.close)
        conn.request("POST", "/authorization/token", "type=web_server&code=x")
        token = json.loads(conn.getresponse().read())["access_token"]
        conn.request("GET", "/5550001/projects.json", headers={"Authorization": "Bearer " + token})
        projects = json.loads(conn.getresponse().read())
        self.assertEqual({p["status"] for p in projects}, {"active"})
        self.assertGreaterEqual(len(projects), 3)


if __name__ == "__main__":
    unittest.main()
