"""The OAuth routes through the real binary, with the fake Basecamp as the authorization server."""

import json
import subprocess
import time
import unittest

from fake_basecamp import FakeBasecamp
from harness import Server, read_bytes

TEXT = "text/plain; charset=utf-8"
PAGE = "<h1>Basecamp connected</h1><p>Account: {} ({})</p><p>You can close this tab.</p>"
PAGE_HEADERS = {"Content-Type": "text/html; charset=utf-8", "Cache-Control": "no-store", "X-Frame-Options": "DENY",
                "Content-Security-Policy": "default-src 'none'; form-action 'self'; frame-ancestors 'none'",
                "Referrer-Policy": "no-referrer"}
MISMATCH = (b"OAuth state mismatch: this sign-in is unknown, already used or from before a restart; "
            b"open /oauth/start again\n")
OTHER_BROWSER = (b"OAuth state not from this browser: a sign-in must end in the browser that opened /oauth/start, "
                 b"with cookies allowed for this server; open /oauth/start again\n")


class OAuthTestCase(unittest.TestCase):
    def setUp(self):
        self.fb = FakeBasecamp().start()
        self.addCleanup(self.fb.stop)

    def server(self, env=None, token=None, port=None):
        srv = Server(env=env, fake=self.fb, token=token, port=port).start()
        self.addCleanup(srv.stop)
        return srv

    def assertPlainError(self, reply, status, body):
        self.assertEqual((reply.status, reply.body), (status, body))
        self.assertEqual(reply.header("Content-Type"), TEXT)
        self.assertEqual(reply.header("X-Content-Type-Options"), "nosniff")

    def callback(self, srv, query):
        """A callback without any browser's cookie."""
        return srv.oauth_callback(query, cookie="")


class CallbackStateTest(OAuthTestCase):
    def test_state_cookie_and_code_checks(self):
        srv = self.server()
        self.assertPlainError(self.callback(srv, "code=x"), 400, MISMATCH)  # nothing pending yet
        self.assertPlainError(self.callback(srv, "state=&code=x"), 400, MISMATCH)
        cases = [  # name, query made from the state, cookie (None: the browser's), status, body (None: success)
            ("no state, no code", lambda s: "", None, 400, MISMATCH),
            ("wrong state, no code", lambda s: "state=nope", None, 400, MISMATCH),
            ("upper-case state", lambda s: f"state={s.upper()}&code=x", None, 400, MISMATCH),
            ("state prefix", lambda s: f"state={s[:-1]}&code=x", None, 400, MISMATCH),
            ("state longer", lambda s: f"state={s}0&code=x", None, 400, MISMATCH),
            ("second state right", lambda s: f"state=nope&state={s}&code=x", None, 400, MISMATCH),
            ("no cookie", lambda s: f"state={s}&code=x", "", 400, OTHER_BROWSER),
            ("another browser's cookie", lambda s: f"state={s}&code=x", "quillmere_oauth=" + "0" * 32, 400,
             OTHER_BROWSER),
            ("cookie value as a query parameter", lambda s: f"state={s}&code=x&quillmere_oauth=x", "", 400,
             OTHER_BROWSER),
            ("right state, no code", lambda s: f"state={s}", None, 400, b"Missing OAuth code\n"),
            ("right state, empty code", lambda s: f"state={s}&code=", None, 400, b"Missing OAuth code\n"),
            ("first of two states right", lambda s: f"state={s}&state=nope&code=first&code=second", None, 200, None),
        ]
        for name, query, cookie, status, body in cases:
            with self.subTest(name):
                state = srv.oauth_start()
                reply = srv.oauth_callback(query(state), cookie=cookie)
                if body is None:
                    self.assertEqual(reply.status, 200, reply.body)
                    self.assertEqual(reply.body, PAGE.format("Fake Co", 5550001).encode())
                else:
                    self.assertPlainError(reply, status, body)
        codes = [r.form["code"][0] for r in self.fb.requests_to("/authorization/token")]
        self.assertEqual(codes, ["first"])

    def test_a_state_is_used_once(self):
        srv = self.server()
        state = srv.oauth_start()
        self.assertEqual(srv.oauth_callback(f"state={state}&code=a").status, 200)
        self.assertPlainError(srv.oauth_callback(f"state={state}&code=b"), 400, MISMATCH)
        # A callback that fails after the state check uses the state up all the same.
        state = srv.oauth_start()
        self.assertPlainError(srv.oauth_callback(f"state={state}"), 400, b"Missing OAuth code\n")
        self.assertPlainError(srv.oauth_callback(f"state={state}&code=c"), 400, MISMATCH)
        self.assertEqual([r.form["code"][0] for r in self.fb.requests_to("/authorization/token")], ["a"])

    def test_another_process_replaying_the_state_gets_nowhere(self):
        old = {"access_token": "old-token", "refresh_token": "old-refresh", "expires_at": 0, "account_id": 42,
               "account_name": "Old Co"}
        srv = self.server(token=old)
        before = read_bytes(srv.token_file)
        state = srv.oauth_start()  # the person's browser
        # Another local process learns the state (it is in the address) and brings its own code.
        replay = subprocess.run(
            ["curl", "-sS", "--noproxy", "*", "-o", "/dev/null", "-w", "%{http_code}",
             f"http://127.0.0.1:{srv.port}/oauth/callback?state={state}&code=attacker-code"],
            capture_output=True, text=True, timeout=30)
        self.assertEqual(replay.stdout, "400", replay.stderr)
        self.assertEqual(self.fb.requests_to("/authorization/token"), [])
        self.assertEqual(read_bytes(srv.token_file), before)
        self.assertEqual(srv.health()["account"], "Old Co")
        # The person's own browser still finishes its sign-in.
        self.assertEqual(srv.oauth_callback(f"state={state}&code=mine").status, 200)
        self.assertEqual([r.form["code"][0] for r in self.fb.requests_to("/authorization/token")], ["mine"])

    def test_two_sign_ins_under_way_each_finish_in_their_own_browser(self):
        srv = self.server()
        first, first_cookie = srv.oauth_start(), srv.oauth_cookie
        second, second_cookie = srv.oauth_start(), srv.oauth_cookie
        self.assertPlainError(srv.oauth_callback(f"state={first}&code=x", cookie=second_cookie), 400, OTHER_BROWSER)
        self.assertEqual(srv.oauth_callback(f"state={second}&code=x", cookie=second_cookie).status, 200)
        self.assertEqual(srv.oauth_callback(f"state={first}&code=x", cookie=first_cookie).status, 200)

    def test_a_restart_forgets_the_pending_state(self):
        srv = self.server()
        state, cookie = srv.oauth_start(), srv.oauth_cookie
        srv.stop()
        again = self.server()
        self.assertPlainError(again.oauth_callback(f"state={state}&code=x", cookie=cookie), 400, MISMATCH)


class FlowTest(OAuthTestCase):
    UA = "QuillmereTest (qa@example.test)"

    def test_the_whole_flow(self):
        self.fb.account_name = "R&D <Team> \"Q's\""
        srv = self.server(env={"BASECAMP_USER_AGENT": self.UA, "PUBLIC_URL": "http://127.0.0.1:3100"})
        self.assertFalse(srv.health()["connected"])
        state = srv.oauth_start()
        reply = srv.oauth_callback(f"state={state}&code=the+code%2F1")
        self.assertEqual(reply.status, 200, reply.body)
        for name, value in PAGE_HEADERS.items():
            self.assertEqual(reply.header(name), value, name)
        self.assertEqual(reply.body, b"<h1>Basecamp connected</h1><p>Account: R&amp;D &lt;Team&gt; "
                                     b"&#34;Q&#39;s&#34; (5550001)</p><p>You can close this tab.</p>")

        token_post, = self.fb.requests_to("/authorization/token")
        self.assertEqual(token_post.method, "POST")
        self.assertEqual(token_post.target, "/authorization/token")
        self.assertEqual(token_post.body, b"client_id=cid&client_secret=csecret&code=the+code%2F1"
                                          b"&grant_type=authorization_code&redirect_uri="
                                          b"http%3A%2F%2F127.0.0.1%3A3100%2Foauth%2Fcallback")
        self.assertEqual(token_post.headers.get("Content-Type"), "application/x-www-form-urlencoded")
        self.assertIsNone(token_post.headers.get("Authorization"))
        self.assertIsNone(token_post.headers.get("Accept"))
        self.assertEqual(token_post.headers.get("User-Agent"), self.UA)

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

        # A loop writes its turn's log lines just after the answers it sent: wait for the line.
        srv.wait_log(r"GET /oauth/callback \S+")
        log = srv.log_text()
        for secret in ["csecret", "fake-access", "fake-refresh", "the+code", "the code", state]:
            self.assertNotIn(secret, log)

    def test_default_user_agent_goes_to_the_authorization_server(self):
        srv = self.server(env={"BASECAMP_USER_AGENT": None})
        self.assertEqual(srv.oauth_flow().status, 200)
        for request in self.fb.requests_to("/authorization"):
            self.assertRegex(request.headers.get("User-Agent"), r"^Quillmere \([^()\s]+@[^()\s]+\)$")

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
            ("token answer without an access token",
             lambda fb: fb.set_json("/authorization/token", {"token_type": "Bearer", "refresh_token": "r"}),
             b"the token endpoint answered without an access token\n"),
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
