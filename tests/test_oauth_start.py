"""/oauth/start through the real binary: the key it asks for, the redirect to the authorization
page with a fresh state, the sign-in's cookie, and the move to the redirect URI's host."""

import re
import unittest

from harness import free_port
from test_oauth import MISMATCH, OAuthTestCase

STATE = re.compile(r"[0-9a-f]{48}")
COOKIE = re.compile(r"^quillmere_oauth=[0-9a-f]{32}; Path=/oauth; Max-Age=600; HttpOnly; SameSite=Lax$")

class StartTest(OAuthTestCase):
    def test_redirect_to_the_authorization_page(self):
        srv = self.server(env={"BASECAMP_CLIENT_ID": "c id&x", "PUBLIC_URL": "http://pub.test:9/"})
        for method in ["GET", "POST", "FOO"]:
            with self.subTest(method=method):
                reply = srv.request(method, "/oauth/start?ignored=1", body=b"" if method == "POST" else None,
                                    headers={"Host": "pub.test:9"})
                self.assertEqual(reply.status, 302)
                location = reply.header("Location")
                prefix = f"{self.fb.origin}/authorization/new?"
                self.assertTrue(location.startswith(prefix), location)
                pairs = [p.split("=", 1) for p in location[len(prefix):].split("&")]
                self.assertEqual([k for k, _ in pairs], ["client_id", "redirect_uri", "response_type", "state"])
                values = dict(pairs)
                self.assertEqual(values["client_id"], "c+id%26x")
                self.assertEqual(values["redirect_uri"], "http%3A%2F%2Fpub.test%3A9%2Foauth%2Fcallback")
                self.assertEqual(values["response_type"], "code")
                self.assertRegex(values["state"], STATE)
                self.assertRegex(reply.header("Set-Cookie"), COOKIE)
                self.assertEqual(reply.header("Cache-Control"), "no-store")

    def test_every_start_makes_a_new_state_and_cookie(self):
        srv = self.server()
        seen = set()
        for _ in range(5):
            seen.add((srv.oauth_start(), srv.oauth_cookie))
        self.assertEqual(len({state for state, _ in seen}), 5)
        self.assertEqual(len({cookie for _, cookie in seen}), 5)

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
                self.assertIsNone(reply.header("Set-Cookie"))
                # No state was made, so no callback can go on.
                self.assertPlainError(self.callback(srv, "state=&code=x"), 400, MISMATCH)
                self.assertPlainError(self.callback(srv, "code=x"), 400, MISMATCH)
        self.assertEqual(self.fb.requests_to("/authorization/token"), [])

    def test_the_key_is_required_when_set(self):
        srv = self.server(env={"MCP_API_KEY": "s3cret key"})
        cases = [  # name, target, headers, admitted
            ("no key", "/oauth/start", {}, False),
            ("wrong key", "/oauth/start?key=nope", {}, False),
            ("key prefix", "/oauth/start?key=s3cret", {}, False),
            ("key in the query", "/oauth/start?key=s3cret+key", {}, True),
            ("key in the header", "/oauth/start", {"Authorization": "Bearer s3cret key"}, True),
        ]
        for name, target, headers, admitted in cases:
            with self.subTest(name):
                reply = srv.request("GET", target, headers=headers)
                if admitted:
                    self.assertEqual(reply.status, 302, reply.body)
                    self.assertRegex(reply.header("Set-Cookie"), COOKIE)
                else:
                    self.assertEqual(reply.status, 401, reply.body)
                    self.assertIn(b"/oauth/start?key=KEY", reply.body)
                    self.assertIsNone(reply.header("Location"))
                    self.assertIsNone(reply.header("Set-Cookie"))
        self.assertNotIn("s3cret", srv.log_text())
        self.assertIn(f"Connect Basecamp: open http://127.0.0.1:{srv.port}/oauth/start?key=KEY with KEY the server's "
                      "MCP_API_KEY (kept out of this log)", srv.log_messages())

    def test_start_moves_to_the_redirect_uris_host(self):
        port = free_port()
        public = f"http://127.0.0.1:{port}"
        srv = self.server(env={"PUBLIC_URL": public, "MCP_API_KEY": "k"}, port=port)
        cases = [  # name, Host, query, Location (None: on to Basecamp)
            ("localhost", f"localhost:{port}", "key=k", f"{public}/oauth/start?key=k&moved=1"),
            ("upper-case localhost", "LOCALHOST", "key=k&x=1", f"{public}/oauth/start?key=k&x=1&moved=1"),
            ("IPv6 loopback", f"[::1]:{port}", "key=k", f"{public}/oauth/start?key=k&moved=1"),
            ("the redirect URI's host", f"127.0.0.1:{port}", "key=k", None),
            ("its host on another port: the cookie still comes back", "127.0.0.1:1", "key=k", None),
            ("already moved once", "localhost", "key=k&moved=1", None),
        ]
        for name, host, query, moved in cases:
            with self.subTest(name):
                reply = srv.request("GET", "/oauth/start?" + query, headers={"Host": host})
                self.assertEqual(reply.status, 302)
                if moved is None:
                    self.assertTrue(reply.header("Location").startswith(self.fb.origin + "/authorization/new?"))
                    self.assertRegex(reply.header("Set-Cookie"), COOKIE)
                else:
                    self.assertEqual(reply.header("Location"), moved)
                    self.assertIsNone(reply.header("Set-Cookie"))

    def test_a_proxied_https_redirect_uri_gets_a_secure_cookie_on_its_own_host(self):
        srv = self.server(env={"PUBLIC_URL": "https://mcp.example.test:8443/base"})
        reply = srv.request("GET", "/oauth/start")
        self.assertEqual(reply.header("Location"), "https://mcp.example.test:8443/base/oauth/start?moved=1")
        reply = srv.request("GET", "/oauth/start?moved=1", headers={"Host": "mcp.example.test:8443"})
        self.assertTrue(reply.header("Set-Cookie").endswith("; Secure"), reply.header("Set-Cookie"))


if __name__ == "__main__":
    unittest.main()
