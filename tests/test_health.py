"""The health document through the real binary."""

import re
import unittest
from datetime import datetime, timezone

from harness import Server, ServerTestCase

HEALTH = re.compile(rb'^\{"account":"(.*)","connected":(true|false),"ok":true,'
                    rb'"service":"quillmere-mcp-readonly","time":"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ)"\}\n$')


class HealthDocumentTest(ServerTestCase):
    server_env = {"MCP_API_KEY": "health-key"}

    def test_exact_document_in_sorted_key_order(self):
        before = datetime.now(timezone.utc).replace(microsecond=0)
        reply = self.srv.request("GET", "/health")
        after = datetime.now(timezone.utc)
        self.assertEqual(reply.status, 200)
        self.assertEqual(reply.header("Content-Type"), "application/json")
        m = HEALTH.match(reply.body)
        self.assertIsNotNone(m, reply.body)
        self.assertEqual(m.group(1, 2), (b"", b"false"))
        stamp = datetime.strptime(m.group(3).decode(), "%Y-%m-%dT%H:%M:%SZ").replace(tzinfo=timezone.utc)
        self.assertTrue(before <= stamp <= after, (before, stamp, after))

    def test_any_method_gets_the_same_document_without_a_key(self):
        for method, body in [("GET", None), ("POST", b'{"method":"ping"}'), ("PUT", b"x"),
                             ("DELETE", None), ("OPTIONS", None), ("FOO", None)]:
            for target in ["/health", "/health?key=wrong"]:
                with self.subTest(method=method, target=target):
                    reply = self.srv.request(method, target, body=body,
                                             headers={"Authorization": "Bearer nonsense"})
                    self.assertEqual(reply.status, 200)
                    self.assertEqual(reply.header("Content-Type"), "application/json")
                    m = HEALTH.match(reply.body)
                    self.assertIsNotNone(m, reply.body)
                    self.assertEqual(m.group(2), b"false")

    def test_the_key_still_guards_mcp(self):
        self.assertEqual(self.srv.request("GET", "/mcp").status, 401)
        self.assertEqual(self.srv.request("GET", "/health").status, 200)


class ConnectedTest(unittest.TestCase):
    def test_connected_follows_the_token_file(self):
        cases = [  # name, token file (None: no file), connected, raw account bytes
            ("no token file", None, False, b""),
            ("token and account", {"access_token": "a", "account_id": 7, "account_name": "Acme"}, True, b"Acme"),
            ("account id 0", {"access_token": "a", "account_id": 0, "account_name": "Acme"}, False, b"Acme"),
            ("no access token", {"access_token": "", "refresh_token": "r", "account_id": 7,
                                 "account_name": "Acme"}, False, b"Acme"),
            ("expired long ago", {"access_token": "a", "refresh_token": "", "expires_at": 1000,
                                  "account_id": 7, "account_name": "Acme"}, True, b"Acme"),
            ("negative account id", {"access_token": "a", "account_id": -3}, True, b""),
            ("html-safe name", {"access_token": "a", "account_id": 7, "account_name": "R&D <Team>"},
             True, rb"R\u0026D \u003cTeam\u003e"),
            ("non-ascii name", {"access_token": "a", "account_id": 7, "account_name": "Caf\u00e9 \u2014 Nord"},
             True, "Caf\u00e9 \u2014 Nord".encode()),
        ]
        for name, token, connected, account in cases:
            with self.subTest(name), Server(token=token) as srv:
                reply = srv.request("GET", "/health")
                m = HEALTH.match(reply.body)
                self.assertIsNotNone(m, reply.body)
                self.assertEqual(m.group(1), account)
                self.assertEqual(m.group(2), b"true" if connected else b"false")


if __name__ == "__main__":
    unittest.main()
