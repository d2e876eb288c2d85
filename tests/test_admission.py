"""Who reaches /health and /mcp: a request must name this server in its Host (a page whose domain
was rebound to 127.0.0.1 names its own, and its same-origin requests carry no Origin), and the
start-up log says when no key guards /mcp."""

import json
import unittest

from harness import Server, ServerTestCase

PING = json.dumps({"jsonrpc": "2.0", "id": 1, "method": "ping"})
NO_KEY_LINE = "MCP_API_KEY is not set: /mcp admits every caller on this machine"


class HostTest(ServerTestCase):
    server_env = {"PUBLIC_URL": "https://Mcp.Example.test:8443/"}

    ADMITTED = ["127.0.0.1", "127.0.0.1:3100", "localhost", "LocalHost:80", "[::1]", "[::1]:3100",
                "mcp.example.test", "MCP.Example.TEST:8443", "mcp.example.test:443"]
    REFUSED = ["rebound.example", "rebound.example:3100", "localhost.rebound.example", "127.0.0.1.rebound.example",
               "example.test", "mcp.example.test.rebound.example", "127.0.0.2", "[::2]", "::1", "localhost:abc", ""]

    def health(self, host):
        return self.srv.request("GET", "/health", headers={"Host": host})

    def ping(self, host):
        return self.srv.request("POST", "/mcp", body=PING, headers={"Host": host, "Content-Type": "application/json"})

    def test_loopback_names_and_the_public_host_are_admitted(self):
        for host in self.ADMITTED:
            with self.subTest(host=host):
                health = self.health(host)
                self.assertEqual(health.status, 200)
                self.assertTrue(health.json()["ok"])
                ping = self.ping(host)
                self.assertEqual((ping.status, ping.json()), (200, {"jsonrpc": "2.0", "id": 1, "result": {}}))

    def test_any_other_host_is_refused(self):
        for host in self.REFUSED:
            with self.subTest(host=host):
                for reply in (self.health(host), self.ping(host)):
                    self.assertEqual((reply.status, reply.body), (421, b'{"error":"unknown host"}\n'))
                    self.assertEqual(reply.header("Content-Type"), "application/json")

    def test_a_rebound_page_reads_nothing_even_without_origin(self):
        # What a page of rebound.example sends for a same-origin fetch: its own host, no Origin.
        for method, path in (("GET", "/health"), ("GET", "/mcp"), ("POST", "/mcp")):
            with self.subTest(method=method, path=path):
                reply = self.srv.request(method, path, body=PING if method == "POST" else None,
                                         headers={"Host": f"rebound.example:{self.srv.port}"})
                self.assertEqual(reply.status, 421)
                self.assertNotIn(b"account", reply.body)

    def test_the_origin_check_still_applies_to_an_admitted_host(self):
        reply = self.srv.request("POST", "/mcp", body=PING, headers={"Origin": "http://rebound.example"})
        self.assertEqual((reply.status, reply.json()), (403, {"error": "forbidden origin"}))

    def test_other_paths_do_not_ask_for_the_host(self):
        reply = self.srv.request("GET", "/nowhere", headers={"Host": "rebound.example"})
        self.assertEqual(reply.status, 404)


class WithoutPublicHostTest(ServerTestCase):
    server_env = {"PUBLIC_URL": "///"}

    def test_only_loopback_names_are_admitted(self):
        for host, status in (("localhost:1", 200), ("127.0.0.1", 200), ("rebound.example", 421)):
            with self.subTest(host=host):
                self.assertEqual(self.srv.request("GET", "/health", headers={"Host": host}).status, status)


class StartUpLineTest(unittest.TestCase):
    def test_a_server_without_key_says_so_once(self):
        for key, times in ((None, 1), ("s3cret", 0)):
            with self.subTest(key=key), Server(env={"MCP_API_KEY": key}) as srv:
                self.assertEqual(srv.log_messages().count(NO_KEY_LINE), times)
                self.assertNotIn("s3cret", srv.log_text())


if __name__ == "__main__":
    unittest.main()
