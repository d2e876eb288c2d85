"""The OAuth routes through the real binary, with the fake Basecamp as the authorization server."""

import json
import os
import re
import time
import unittest
import urllib.parse

from fake_basecamp import FakeBasecamp
from harness import Server, read_bytes

TEXT = "text/plain; charset=utf-8"
PAGE = "<h1>Basecamp connected</h1><p>Account: {} ({})</p><p>You can close this tab.</p>"
MISMATCH = b"OAuth state mismatch\n"
STATE = re.compile(r"[0-9a-f]{48}")


class OAuthTestCase(unittest.TestCase):
    def setUp(self):
        self.fb = FakeBasecamp().start()
        self.addCleanup(self.fb.stop)

    def server(self, env=None, token=None):
        srv = Server(env=env, fake=self.fb, token=token).start()
        self.addCleanup(srv.stop)
        return srv

    def assertPlainError(self, reply, status, body):
        self.assertEqual((reply.status, reply.body), (status, body))
        self.assertEqual(reply.header("Content-Type"), TEXT)
        self.assertEqual(reply.header("X-Content-Type-Options"), "nosniff")

    def callback(self, srv, query):
        return srv.request("GET", "/oauth/callback?" + query)


class StartTest(OAuthTestCase):
    def test_redirect_to_the_authorization_page(self):
        srv = self.server(env={"BASECAMP_CLIENT_ID": "c id&x", "PUBLIC_URL": "http://pub.test:9/"})
        for method in ["GET", "POST", "FOO"]:
            with self.subTest(method=method):
                reply = srv.request(method, "/oauth/start?ignored=1", body=b"" if method == "POST" else None)
                self.assertEqual(reply.status, 302)
                location = reply.header("Location")
                prefix = f"{self.fb.origin}/authorization/new?"
                self.assertTrue(location.startswith(prefix), location)
                pairs = [p.split("=", 1) for p in location[len(prefix):].split("&")]
                self.assertEqual([k for k, _ in pairs], ["client_id", "redirect_uri", "state", "type"])
                values = dict(pairs)
                self.assertEqual(values["client_id"], "c+id%26x")
                self.assertEqual(values["redirect_uri"], "http%3A%2F%2Fpub.test%3A9%2Foauth%2Fcallback")
                self.assertRegex(values["state"], STATE)
                self.assertEqual(values["type"], "web_server")

    def test_every_start_makes_a_new_state(self):
        srv = self.server()
        states = {srv.oauth_start() for _ in range(5)}
        self.assertEqual(len(states), 5)

    def test_missing_client_settings(self):
        cases = [
            ("secret unset", {"BASECAMP_CLIENT_SECRET": None}),
            ("secret empty", {"BASECAMP_CLIENT_SECRET": ""}),
            ("id unset", {"BASECAMP_CLIENT_ID": None}),
            ("both unset", {"BASECAMP_CLIENT_ID": None, "BASECAMP_CLIENT_SECRET": None}),
        ]
        for name, env in cases:
            with self.subTest(name):
                srv = self.server(env=env)
                reply = srv.request("GET", "/oauth/start")
                self.assertPlainError(reply, 500, b"BASECAMP_CLIENT_ID and BASECAMP_CLIENT_SECRET are required\n")
                self.assertIsNone(reply.header("Location"))
                # No state was made, so no callback can go on.
                self.assertPlainError(self.callback(srv, "state=&code=x"), 400, MISMATCH)
                self.assertPlainError(self.callback(srv, "code=x"), 400, MISMATCH)
        self.assertEqual(self.fb.requests_to("/authorization/token"), [])


class CallbackStateTest(OAuthTestCase):
    def test_state_and_code_checks(self):
        srv = self.server()
        self.assertPlainError(self.callback(srv, "code=x"), 400, MISMATCH)  # nothing pending yet
        self.assertPlainError(self.callback(srv, "state=&code=x"), 400, MISMATCH)
        state = srv.oauth_start()
        cases = [  # name, query, status, body (None: the success page)
            ("no state, no code", "", 400, MISMATCH),
            ("wrong state, no code", "state=nope", 400, MISMATCH),
            ("upper-case state", f"state={state.upper()}&code=x", 400, MISMATCH),
            ("state prefix", f"state={state[:-1]}&code=x", 400, MISMATCH),
            ("state longer", f"state={state}0&code=x", 400, MISMATCH),
            ("state with a blank", f"state={state}+&code=x", 400, MISMATCH),
            ("second state right", f"state=nope&state={state}&code=x", 400, MISMATCH),
            ("right state, no code", f"state={state}", 400, b"Missing OAuth code\n"),
            ("right state, empty code", f"state={state}&code=", 400, b"Missing OAuth code\n"),
            ("right state, code elsewhere", f"state={state}&Code=x", 400, b"Missing OAuth code\n"),
            ("first of two states right", f"state={state}&state=nope&code=first&code=second", 200, None),
            ("same state again after success", f"code=again&state={state}", 200, None),
        ]
        for name, query, status, body in cases:
            with self.subTest(name):
                reply = self.callback(srv, query)
                if body is None:
                    self.assertEqual(reply.status, 200, reply.body)
                    self.assertEqual(reply.body, PAGE.format("Fake Co", 5550001).encode())
                else:
                    self.assertPlainError(reply, status, body)
        codes = [r.form["code"][0] for r in self.fb.requests_to("/authorization/token")]
        self.assertEqual(codes, ["first", "again"])

    def test_only_the_latest_start_counts(self):
        srv = self.server()
        first, second = srv.oauth_start(), srv.oauth_start()
        self.assertPlainError(self.callback(srv, f"state={first}&code=x"), 400, MISMATCH)
        self.assertEqual(self.callback(srv, f"state={second}&code=x").status, 200)
        self.assertPlainError(self.callback(srv, f"state={first}&code=x"), 400, MISMATCH)

    def test_a_restart_forgets_the_pending_state(self):
        srv = self.server()
        state = srv.oauth_start()
        srv.stop()
        again = self.server()
        self.assertPlainError(again.request("GET", f"/oauth/callback?state={state}&code=x"), 400, MISMATCH)


class FlowTest(OAuthTestCase):
    UA = "QuillmereTest (qa@example.test)"

    def test_the_whole_flow(self):
        self.fb.account_name = "R&D <Team> \"Q's\""
        srv = self.server(env={"BASECAMP_USER_AGENT": self.UA, "PUBLIC_URL": "http://127.0.0.1:3100"})
        self.assertFalse(srv.health()["connected"])
        state = srv.oauth_start()
        reply = self.callback(srv, f"state={state}&code=the+code%2F1")
        self.assertEqual(reply.status, 200, reply.body)
        self.assertEqual(reply.header("Content-Type"), "text/html; charset=utf-8")
        self.assertEqual(reply.body, b"<h1>Basecamp connected</h1><p>Account: R&amp;D &lt;Team&gt; "
                                     b"&#34;Q&#39;s&#34; (5550001)</p><p>You can close this tab.</p>")

        token_post, = self.fb.requests_to("/authorization/token")
        self.assertEqual(token_post.method, "POST")
        self.assertEqual(token_post.target, "/authorization/token")
        self.assertEqual(token_post.body, b"client_id=cid&client_secret=csecret&code=the+code%2F1&redirect_uri="
                                          b"http%3A%2F%2F127.0.0.1%3A3100%2Foauth%2Fcallback&type=web_server")
        self.assertEqual(token_post.headers.get("Content-Type"), "application/x-www-form-urlencoded")
        self.assertIsNone(token_post.headers.get("Authorization"))
        self.assertIsNone(token_post.headers.get("Accept"))
        self.assertEqual(token_post.headers.get("User-Agent"), "quillmere-http-client/1.0")

        doc_get, = self.fb.requests_to("/authorization.json")
        self.assertEqual(doc_get.method, "GET")
        self.assertEqual(doc_get.headers.get("Authorization"), "Bearer fake-access-1")
        self.assertEqual(doc_get.headers.get("User-Agent"), self.UA)
        self.assertIsNone(doc_get.headers.get("Accept"))
        self.assertEqual(len(self.fb.requests), 2)

        health = srv.health()
        self.assertEqual((health["connected"], health["account"]), (True, "R&D <Team> \"Q's\""))
        saved = json.loads(read_bytes(srv.token_file))
        self.assertEqual((saved["access_token"], saved["refresh_token"], saved["account_id"]),
                         ("fake-access-1", "fake-refresh-1", 5550001))

        log = srv.log_text()
        for secret in ["csecret", "fake-access", "fake-refresh", "the+code", "the code", state]:
            self.assertNotIn(secret, log)
        self.assertIn("GET /oauth/callback ", log)

    def test_default_user_agent_goes_to_the_authorization_document(self):
        srv = self.server(env={"BASECAMP_USER_AGENT": None})
        self.assertEqual(srv.oauth_flow().status, 200)
        doc_get, = self.fb.requests_to("/authorization.json")
        self.assertRegex(doc_get.headers.get("User-Agent"), r"^Quillmere \([^()\s]+@[^()\s]+\)$")

    def test_expiry_follows_expires_in(self):
        cases = [  # name, token answer, expires_at is now + this (None: 0)
            ("absent", {"access_token": "t1", "refresh_token": "r1"}, None),
            ("zero", {"access_token": "t1", "refresh_token": "r1", "expires_in": 0}, None),
            ("negative", {"access_token": "t1", "refresh_token": "r1", "expires_in": -5}, None),
            ("an hour", {"access_token": "t1", "refresh_token": "r1", "expires_in": 3600}, 3600),
            ("no refresh token", {"access_token": "t1", "expires_in": 60}, 60),
        ]
        for name, answer, lifetime in cases:
            with self.subTest(name):
                self.fb.set_json("/authorization/token", answer)
                srv = self.server()
                reply = srv.oauth_flow()
                self.assertEqual(reply.status, 200, reply.body)
                saved = json.loads(read_bytes(srv.token_file))
                self.assertEqual(saved["refresh_token"], answer.get("refresh_token", ""))
                if lifetime is None:
                    self.assertEqual(saved["expires_at"], 0)
                else:
                    self.assertLessEqual(abs(saved["expires_at"] - (int(time.time()) + lifetime)), 5)

    def test_account_choice(self):
        def acct(id, name, product="bcx", href="https://x.test/"):
            return {"id": id, "name": name, "product": product, "href": href + str(id)}

        cases = [  # name, accounts, chosen (name, id) or None for no account
            ("second has product BC3", [acct(1, "Old"), acct(2, "New", "BC3")], ("New", 2)),
            ("product containing bc3", [acct(1, "Old"), acct(3, "Mid", "xBc3y")], ("Mid", 3)),
            ("href on the API host", [acct(1, "Old"), acct(4, "Href", "other", "https://3.BasecampAPI.com/")],
             ("Href", 4)),
            ("first of two matching", [acct(5, "A", "bc3"), acct(6, "B", "bc3")], ("A", 5)),
            ("none matches: the first", [acct(7, "First", "x"), acct(8, "Second", "y")], ("First", 7)),
            ("matching account with id 0: the first",
             [acct(9, "First"), acct(0, "Zero", "bc3")], ("First", 9)),
            ("first has id 0, none matches", [acct(0, "Zero"), acct(8, "Second")], None),
            ("only account matching with id 0", [acct(0, "Zero", "bc3")], None),
            ("empty list", [], None),
        ]
        for name, accounts, chosen in cases:
            with self.subTest(name):
                self.fb.set_json("/authorization.json", {"identity": {"id": 1}, "accounts": accounts})
                srv = self.server()
                reply = srv.oauth_flow()
                if chosen is None:
                    self.assertPlainError(reply, 500, b"No Basecamp account found\n")
                    self.assertFalse(os.path.exists(srv.token_file))
                    self.assertFalse(srv.health()["connected"])
                else:
                    self.assertEqual(reply.body, PAGE.format(*chosen).encode())
                    self.assertEqual(json.loads(read_bytes(srv.token_file))["account_id"], chosen[1])

    def test_authorization_document_status_is_not_examined(self):
        self.fb.set_json("/authorization.json", {"accounts": [{"id": 12, "name": "Err", "product": "bc3"}]},
                         status=503)
        srv = self.server()
        self.assertEqual(srv.oauth_flow().body, PAGE.format("Err", 12).encode())
        self.fb.set_json("/authorization.json", {"error": "nope"}, status=401)
        self.assertPlainError(srv.oauth_flow(), 500, b"No Basecamp account found\n")


class FailureTest(OAuthTestCase):
    OLD = {"access_token": "old-token", "refresh_token": "old-refresh", "expires_at": 0, "account_id": 42,
           "account_name": "Old Co"}

    def check_unchanged(self, srv, before):
        self.assertEqual(read_bytes(srv.token_file), before)
        health = srv.health()
        self.assertEqual((health["connected"], health["account"]), (True, "Old Co"))
        for secret in ["csecret", "old-token", "old-refresh"]:
            self.assertNotIn(secret, srv.log_text())

    def test_failed_callbacks_answer_500_and_leave_the_token_alone(self):
        cases = [  # name, set-up, exact body (None: any non-empty text without secrets)
            ("token endpoint 401", lambda fb: fb.set_raw("/authorization/token", 401, b'{"error":"invalid_client"}',
                                                         {"Content-Type": "application/json"}),
             b'{"error":"invalid_client"}\n'),
            ("token endpoint 400 text", lambda fb: fb.set_raw("/authorization/token", 400, "bad <code> & more"),
             b"bad <code> & more\n"),
            ("token endpoint 500 with a huge body", lambda fb: fb.set_raw("/authorization/token", 500,
                                                                           b"a" * 8191 + b"\xe2\x80\x94" * 1_000_000),
             b"a" * 8191 + b"\n"),  # cut to 8,192 bytes at most, never inside a character
            ("token answer not JSON", lambda fb: fb.set_raw("/authorization/token", 200, "<html>"), None),
            ("token answer of the wrong type", lambda fb: fb.set_json("/authorization/token", {"access_token": 5}),
             None),
            ("token endpoint resets", lambda fb: fb.fault("/authorization/token", reset=True), None),
            ("authorization document not JSON", lambda fb: fb.set_raw("/authorization.json", 200, "oops"), None),
            ("authorization document resets", lambda fb: fb.fault("/authorization.json", reset=True), None),
            ("no accounts", lambda fb: fb.set_json("/authorization.json", {"accounts": []}),
             b"No Basecamp account found\n"),
        ]
        for name, prepare, body in cases:
            with self.subTest(name):
                fb = FakeBasecamp().start()
                self.addCleanup(fb.stop)
                prepare(fb)
                srv = Server(fake=fb, token=self.OLD).start()
                self.addCleanup(srv.stop)
                before = read_bytes(srv.token_file)
                reply = srv.oauth_flow(code="secret-code")
                self.assertEqual(reply.status, 500)
                self.assertEqual(reply.header("Content-Type"), TEXT)
                self.assertEqual(reply.header("X-Content-Type-Options"), "nosniff")
                if body is not None:
                    self.assertEqual(reply.body, body)
                else:
                    self.assertTrue(reply.body.endswith(b"\n") and len(reply.body) > 1, reply.body)
                    for secret in [b"csecret", b"secret-code", b"fake-access"]:
                        self.assertNotIn(secret, reply.body)
                self.check_unchanged(srv, before)


if __name__ == "__main__":
    unittest.main()
