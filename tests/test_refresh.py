"""Token validity and refresh through the real binary: a token file written before start-up, then
basecamp_list_projects calls against the fake Basecamp (every Basecamp request asks for a valid
token first)."""

import json
import threading
import time
import unittest

from fake_basecamp import FakeBasecamp
from harness import Server, read_bytes

ACCOUNT = 5550001
PROJECTS = f"/{ACCOUNT}/projects.json"
UA = "QuillmereTest (qa@example.test)"
REFRESH_BODY = b"client_id=cid&client_secret=csecret&grant_type=refresh_token&refresh_token=r-old"
NOT_CONNECTED = "Error: Basecamp is not connected; visit /oauth/start"
NO_REFRESH = "Error: Basecamp token expired and no refresh token is available"


def expired(answer, port):
    return (f"Error: Basecamp authorization has expired (the token endpoint refused to renew it: {answer}); "
            f"the person must connect Basecamp again at http://127.0.0.1:{port}/oauth/start")


def token(expires_at, access="tok-old", refresh="r-old"):
    return {"access_token": access, "refresh_token": refresh, "expires_at": expires_at,
            "account_id": ACCOUNT, "account_name": "Fake Co"}


class RefreshTestCase(unittest.TestCase):
    def setUp(self):
        self.new_fake()

    def new_fake(self):
        """A fresh fake Basecamp (its issued tokens count from 1 again) listing one project."""
        self.fb = FakeBasecamp().start()
        self.addCleanup(self.fb.stop)
        self.fb.set_pages(PROJECTS, [[{
            "id": 7, "status": "active", "name": "Apollo", "description": "", "purpose": "topic",
            "created_at": "2024-01-02T03:04:05.000Z", "updated_at": "2024-05-06T07:08:09.000Z",
            "url": f"{self.fb.origin}/{ACCOUNT}/projects/7.json",
            "app_url": f"{self.fb.origin}/app/{ACCOUNT}/projects/7", "dock": []}]])

    def server(self, tok):
        srv = Server(fake=self.fb, token=tok, env={"BASECAMP_USER_AGENT": UA}).start()
        self.addCleanup(srv.stop)
        return srv

    def refreshes(self):
        return [r for r in self.fb.requests_to("/authorization/token")]

    def api_requests(self):
        return self.fb.requests_to(PROJECTS)

    def saved(self, srv):
        return json.loads(read_bytes(srv.token_file))

    def assertNoSecretsLogged(self, srv):
        log = srv.log_text()
        for secret in ["csecret", "tok-old", "r-old", "fake-access", "r-new"]:
            self.assertNotIn(secret, log)


class DueTest(RefreshTestCase):
    def test_refresh_only_when_due(self):
        now = int(time.time())
        cases = [  # name, expires_at, refreshed
            ("an hour left", now + 3600, False),
            ("fifteen minutes left", now + 900, False),
            ("no known expiry", 0, False),
            ("two minutes left", now + 120, True),
            ("expired long ago", 1000, True),
            ("negative expiry", -5, True),
        ]
        for name, expires_at, refreshed in cases:
            with self.subTest(name):
                self.new_fake()
                srv = self.server(token(expires_at))
                before = read_bytes(srv.token_file)
                text, is_error = srv.call_tool("basecamp_list_projects")
                self.assertFalse(is_error, text)
                api, = self.api_requests()
                self.assertEqual(api.method, "GET")
                self.assertEqual(api.headers.get("User-Agent"), UA)
                self.assertEqual(api.headers.get("Accept"), "application/json")
                if not refreshed:
                    self.assertEqual(self.refreshes(), [])
                    self.assertEqual(api.headers.get("Authorization"), "Bearer tok-old")
                    self.assertEqual(read_bytes(srv.token_file), before)
                    continue
                post, = self.refreshes()
                self.assertEqual(post.method, "POST")
                self.assertEqual(post.body, REFRESH_BODY)
                self.assertEqual(post.headers.get("Content-Type"), "application/x-www-form-urlencoded")
                self.assertIsNone(post.headers.get("Authorization"))
                self.assertIsNone(post.headers.get("Accept"))
                self.assertEqual(post.headers.get("User-Agent"), UA)
                self.assertEqual(api.headers.get("Authorization"), "Bearer fake-access-1")
                saved = self.saved(srv)
                self.assertEqual(list(saved), ["access_token", "refresh_token", "expires_at", "account_id",
                                               "account_name"])
                self.assertEqual((saved["access_token"], saved["refresh_token"], saved["account_id"],
                                  saved["account_name"]), ("fake-access-1", "r-old", ACCOUNT, "Fake Co"))
                self.assertLessEqual(abs(saved["expires_at"] - (int(time.time()) + self.fb.expires_in)), 10)
                self.assertNoSecretsLogged(srv)

    def test_refreshed_token_serves_the_next_calls(self):
        srv = self.server(token(int(time.time()) + 120))
        for _ in range(3):
            self.assertFalse(srv.call_tool("basecamp_list_projects")[1])
        self.assertEqual(len(self.refreshes()), 1)
        self.assertEqual([r.headers.get("Authorization") for r in self.api_requests()],
                         ["Bearer fake-access-1"] * 3)

    def test_new_refresh_token_and_lifetime_are_stored(self):
        self.fb.set_json("/authorization/token", {"access_token": "n1", "refresh_token": "r-new", "expires_in": 7200})
        srv = self.server(token(1000))
        self.assertFalse(srv.call_tool("basecamp_list_projects")[1])
        saved = self.saved(srv)
        self.assertEqual((saved["access_token"], saved["refresh_token"]), ("n1", "r-new"))
        self.assertLessEqual(abs(saved["expires_at"] - (int(time.time()) + 7200)), 10)
        self.assertEqual(self.api_requests()[0].headers.get("Authorization"), "Bearer n1")
        self.assertNoSecretsLogged(srv)

    def test_answer_without_lifetime_keeps_the_expiry_and_refreshes_again(self):
        self.fb.set_json("/authorization/token", {"access_token": "n1", "expires_in": 0})
        expires_at = int(time.time()) + 120
        srv = self.server(token(expires_at))
        self.assertFalse(srv.call_tool("basecamp_list_projects")[1])
        self.assertEqual(self.saved(srv)["expires_at"], expires_at)
        self.assertFalse(srv.call_tool("basecamp_list_projects")[1])
        posts = self.refreshes()
        self.assertEqual(len(posts), 2)
        self.assertEqual([p.body for p in posts], [REFRESH_BODY] * 2)  # the kept refresh token


class ConcurrentRefreshTest(RefreshTestCase):
    CALLS = 30

    def call_at_once(self, srv):
        """Starts CALLS tool calls together; returns their (text, isError) results."""
        results = [None] * self.CALLS
        start = threading.Barrier(self.CALLS)

        def call(i):
            start.wait()
            results[i] = srv.call_tool("basecamp_list_projects")
        threads = [threading.Thread(target=call, args=(i,)) for i in range(self.CALLS)]
        for t in threads:
            t.start()
        for t in threads:
            t.join(30)
        return results

    def test_calls_that_find_the_token_due_share_one_refresh(self):
        self.fb.fault("/authorization/token", delay=0.5)  # long enough for every call to find it due
        srv = self.server(token(1000))
        results = self.call_at_once(srv)
        self.assertEqual(len(self.refreshes()), 1)
        self.assertTrue(all(r is not None and not r[1] for r in results), results)
        self.assertEqual({r.headers.get("Authorization") for r in self.api_requests()}, {"Bearer fake-access-1"})
        self.assertEqual(len(self.api_requests()), self.CALLS)

    def test_a_refused_refresh_fails_every_waiting_call_alike(self):
        self.fb.set_raw("/authorization/token", 400, '{"error":"invalid_grant"}')
        self.fb.fault("/authorization/token", delay=0.5)
        srv = self.server(token(1000))
        results = self.call_at_once(srv)
        self.assertEqual(len(self.refreshes()), 1)
        self.assertEqual(set(results), {(expired('{"error":"invalid_grant"}', srv.port), True)})
        self.assertEqual(self.api_requests(), [])


class NoTokenTest(RefreshTestCase):
    def test_calls_that_cannot_get_a_token(self):
        cases = [  # name, token file (None: none), error text
            ("no token file", None, NOT_CONNECTED),
            ("empty access token", token(0, access=""), NOT_CONNECTED),
            ("due without a refresh token", token(1000, refresh=""), NO_REFRESH),
            ("two minutes left without a refresh token", token(int(time.time()) + 120, refresh=""), NO_REFRESH),
        ]
        for name, tok, error in cases:
            with self.subTest(name):
                self.new_fake()
                srv = self.server(tok)
                for _ in range(2):  # nothing changes between calls
                    self.assertEqual(srv.call_tool("basecamp_list_projects"), (error, True))
                self.assertEqual(self.fb.requests, [])

    def test_no_known_expiry_without_refresh_token_still_works(self):
        srv = self.server(token(0, refresh=""))
        self.assertFalse(srv.call_tool("basecamp_list_projects")[1])
        self.assertEqual(self.api_requests()[0].headers.get("Authorization"), "Bearer tok-old")


class FailedRefreshTest(RefreshTestCase):
    def test_a_refusal_for_good_says_the_authorization_expired(self):
        cases = [  # status, body
            (400, '{"error":"invalid_grant <x> & more"}'),
            (401, '{"error":"authorization_expired"}'),
        ]
        for status, body in cases:
            with self.subTest(status=status):
                self.new_fake()
                self.fb.set_raw("/authorization/token", status, body)
                srv = self.server(token(1000))
                before = read_bytes(srv.token_file)
                reply = srv.post_mcp({"jsonrpc": "2.0", "id": 1, "method": "tools/call",
                                      "params": {"name": "basecamp_list_projects"}})
                self.assertEqual(reply.json()["result"], {"content": [{"type": "text", "text": expired(body, srv.port)}],
                                                          "isError": True})
                # Said again without asking the token endpoint each time, and by /health.
                self.assertEqual(srv.call_tool("basecamp_list_projects"), (expired(body, srv.port), True))
                self.assertEqual(len(self.refreshes()), 1)
                health = srv.health()
                self.assertEqual((health["connected"], health["account"]), (False, "Fake Co"))
                self.assertEqual(health["error"], expired(body, srv.port).removeprefix("Error: "))
                self.assertEqual(read_bytes(srv.token_file), before)
                self.assertEqual(self.api_requests(), [])
                self.assertNoSecretsLogged(srv)
                # Connecting again ends it.
                self.fb.set_json("/authorization/token", {"access_token": "a2", "refresh_token": "r2",
                                                          "expires_in": 3600})
                self.assertEqual(srv.oauth_flow().status, 200)
                self.assertNotIn("error", srv.health())
                self.assertFalse(srv.call_tool("basecamp_list_projects")[1])

    def test_a_passing_refusal_is_tried_again_on_the_next_call(self):
        self.fb.set_raw("/authorization/token", 503, "busy <now>")
        srv = self.server(token(1000))
        before = read_bytes(srv.token_file)
        for _ in range(2):
            self.assertEqual(srv.call_tool("basecamp_list_projects"), ("Error: refresh failed: busy <now>", True))
        self.assertEqual(len(self.refreshes()), 2)
        self.assertTrue(srv.health()["connected"])
        self.assertEqual(read_bytes(srv.token_file), before)

    def test_a_huge_refusal_is_cut_to_an_excerpt(self):
        body = "\u00e9" * 50_000 + "x" * 10_000_000  # a two-byte character falls on the limit
        self.fb.set_raw("/authorization/token", 500, body)
        srv = self.server(token(1000))
        text, is_error = srv.call_tool("basecamp_list_projects")
        self.assertTrue(is_error)
        self.assertEqual(text, "Error: refresh failed: " + "\u00e9" * 4096)

    def test_unreachable_token_endpoint_reports_an_error_without_secrets(self):
        self.fb.fault("/authorization/token", reset=True)
        srv = self.server(token(1000))
        before = read_bytes(srv.token_file)
        text, is_error = srv.call_tool("basecamp_list_projects")
        self.assertTrue(is_error)
        self.assertTrue(text.startswith("Error: ") and len(text) > len("Error: "), text)
        for secret in ["csecret", "r-old", "tok-old"]:
            self.assertNotIn(secret, text)
        self.assertEqual(read_bytes(srv.token_file), before)
        self.assertNoSecretsLogged(srv)

    def test_an_answer_without_access_token_changes_nothing(self):
        for answer in [{"token_type": "Bearer", "expires_in": 3600}, {"access_token": "", "refresh_token": "r-new"}]:
            with self.subTest(answer=answer):
                self.new_fake()
                self.fb.set_json("/authorization/token", answer)
                srv = self.server(token(1000))
                before = read_bytes(srv.token_file)
                error = "Error: refresh failed: the token endpoint answered without an access token"
                for _ in range(2):  # still connected: the next call tries again
                    self.assertEqual(srv.call_tool("basecamp_list_projects"), (error, True))
                self.assertEqual(len(self.refreshes()), 2)
                self.assertEqual(self.api_requests(), [])
                self.assertEqual(read_bytes(srv.token_file), before)
                self.assertTrue(srv.health()["connected"])


class RefusedTokenTest(RefreshTestCase):
    def refuse(self, refused):
        """The project list answers 401 to the tokens in `refused`, as Basecamp does to a revoked one."""
        def answer(req):
            if req.headers.get("Authorization", "").removeprefix("Bearer ") in refused:
                return 401, "HTTP Token: Access denied.\n", None
            return 200, [{"id": 7, "status": "active", "name": "Apollo", "dock": []}], None
        self.fb.set_handler(PROJECTS, answer)

    def test_a_token_refused_before_it_is_due_is_refreshed_once(self):
        self.refuse({"tok-old"})
        srv = self.server(token(int(time.time()) + 3600))
        text, is_error = srv.call_tool("basecamp_list_projects")
        self.assertFalse(is_error, text)
        self.assertIn("Apollo", text)
        self.assertEqual(len(self.refreshes()), 1)
        self.assertEqual([r.headers.get("Authorization") for r in self.api_requests()],
                         ["Bearer tok-old", "Bearer fake-access-1"])
        self.assertEqual(self.saved(srv)["access_token"], "fake-access-1")

    def test_a_refresh_that_does_not_help_is_not_repeated(self):
        self.refuse({"tok-old", "fake-access-1", "fake-access-2"})
        srv = self.server(token(0))
        text, is_error = srv.call_tool("basecamp_list_projects")
        self.assertTrue(is_error)
        self.assertTrue(text.startswith("Error: Basecamp 401 Unauthorized: HTTP Token: Access denied."), text)
        self.assertEqual(len(self.refreshes()), 1)
        self.assertEqual(len(self.api_requests()), 2)

    def test_a_refused_token_without_refresh_token(self):
        self.refuse({"tok-old"})
        srv = self.server(token(0, refresh=""))
        self.assertEqual(srv.call_tool("basecamp_list_projects"),
                         ("Error: Basecamp 401 Unauthorized: HTTP Token: Access denied.\n", True))
        self.assertEqual(self.refreshes(), [])
        self.assertEqual(len(self.api_requests()), 1)


if __name__ == "__main__":
    unittest.main()
