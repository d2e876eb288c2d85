"""The MCP revisions through the real binary: initialize's negotiated version, the
MCP-Protocol-Version header of the legacy revisions, batches under 2025-03-26, and the stateless
2026-07-28 revision (its _meta, its headers, its errors and statuses, its results)."""

import base64
import json
import unittest

from harness import ServerTestCase

KEY = "rev-key"
STATELESS = "2026-07-28"
SUPPORTED = ["2026-07-28", "2025-11-25", "2025-06-18", "2025-03-26"]
SERVER_META = {"io.modelcontextprotocol/serverInfo": {"name": "quillmere-readonly", "version": "1.0.0"}}
NOT_CONNECTED = "Error: Basecamp is not connected; visit /oauth/start"
INITIALIZE = (b'{"jsonrpc":"2.0","id":1,"result":{"capabilities":{"tools":{"listChanged":false}},'
              b'"protocolVersion":"%s","serverInfo":{"name":"quillmere-readonly","version":"1.0.0"}}}\n')


def meta(version=STATELESS, capabilities=True, **extra):
    m = {"io.modelcontextprotocol/protocolVersion": version}
    if capabilities:
        m["io.modelcontextprotocol/clientCapabilities"] = {}
    m.update(extra)
    return m


def stateless_message(method, params=None, id=1, version=STATELESS):
    params = dict(params or {})
    params.setdefault("_meta", meta(version))
    return {"jsonrpc": "2.0", "id": id, "method": method, "params": params}


def headers_for(message):
    headers = {"MCP-Protocol-Version": message["params"]["_meta"]["io.modelcontextprotocol/protocolVersion"],
               "Mcp-Method": message["method"]}
    if message["method"] == "tools/call":
        headers["Mcp-Name"] = message["params"]["name"]
    return headers


class LegacyRevisionsTest(ServerTestCase):
    server_env = {"MCP_API_KEY": KEY}

    def post(self, body, headers=None):
        return self.srv.post_mcp(body, key=KEY, headers=headers)

    def test_initialize_answers_the_asked_legacy_revision_else_the_newest(self):
        cases = [  # asked, answered
            ("2025-03-26", "2025-03-26"), ("2025-06-18", "2025-06-18"), ("2025-11-25", "2025-11-25"),
            ("2024-11-05", "2025-11-25"), (STATELESS, "2025-11-25"), (5, "2025-11-25"), (None, "2025-11-25"),
        ]
        for asked, answered in cases:
            with self.subTest(asked=asked):
                params = {"capabilities": {}, "clientInfo": {"name": "t", "version": "0"}}
                if asked is not None:
                    params["protocolVersion"] = asked
                reply = self.post({"jsonrpc": "2.0", "id": 1, "method": "initialize", "params": params})
                self.assertEqual((reply.status, reply.body), (200, INITIALIZE % answered.encode()))

    def test_the_version_header_must_name_a_revision_the_server_speaks(self):
        ping = b'{"jsonrpc":"2.0","id":"p","method":"ping"}'
        for version in [None, "2025-03-26", "2025-06-18", " 2025-11-25\t"]:
            with self.subTest(version=version):
                reply = self.post(ping, None if version is None else {"MCP-Protocol-Version": version})
                self.assertEqual((reply.status, reply.body), (200, b'{"jsonrpc":"2.0","id":"p","result":{}}\n'))
        for version in ["2024-11-05", "2025-06-18x", "v999.0.0"]:
            with self.subTest(version=version):
                reply = self.post(ping, {"MCP-Protocol-Version": version})
                self.assertEqual(reply.status, 400)
                self.assertEqual(reply.json(), {"jsonrpc": "2.0", "id": "p", "error": {
                    "code": -32022, "message": "unsupported protocol version",
                    "data": {"supported": SUPPORTED, "requested": version}}})
        reply = self.post(b'{"jsonrpc":"2.0","method":"notifications/initialized"}', {"MCP-Protocol-Version": "x"})
        self.assertEqual((reply.status, reply.body), (202, b""))

    def test_a_batch_is_answered_under_2025_03_26(self):
        batch = [
            {"jsonrpc": "2.0", "id": 1, "method": "ping"},
            {"jsonrpc": "2.0", "method": "notifications/initialized"},
            {"jsonrpc": "2.0", "id": 2, "method": "tools/call", "params": {"name": "basecamp_list_projects"}},
            {"jsonrpc": "2.0", "id": 3, "method": "nope"},
            {"jsonrpc": "2.0", "id": 4, "result": {}},
            {"jsonrpc": "2.0", "id": 5, "method": "tools/call", "params": 5},
            {"id": 6, "method": 7},
        ]
        for headers in [None, {"MCP-Protocol-Version": "2025-03-26"}]:
            with self.subTest(headers=headers):
                reply = self.post(json.dumps(batch), headers)
                self.assertEqual(reply.status, 200)
                replies = reply.json()
                self.assertEqual([r.get("id") for r in replies], [1, 2, 3, 5, None])
                self.assertEqual(replies[0]["result"], {})
                self.assertEqual(replies[1]["result"]["content"][0]["text"], NOT_CONNECTED)
                self.assertEqual(replies[2]["error"], {"code": -32601, "message": "method not found", "data": "nope"})
                self.assertEqual(replies[3]["error"]["code"], -32602)
                self.assertEqual(replies[4]["error"]["code"], -32700)
        # Each message as it would be answered alone: the same bytes.
        alone = self.post(json.dumps(batch[0])).body.rstrip(b"\n")
        self.assertEqual(self.post(json.dumps(batch[:1])).body, b"[" + alone + b"]\n")

    def test_batch_edges(self):
        only_notifications = b'[{"jsonrpc":"2.0","method":"notifications/initialized"},{"id":1,"result":{}}]'
        reply = self.post(only_notifications)
        self.assertEqual((reply.status, reply.body), (202, b""))
        empty = self.post(b" [ ] ")
        self.assertEqual(empty.json(), {"jsonrpc": "2.0", "error": {
            "code": -32600, "message": "invalid request", "data": "empty batch"}})
        for body in [b"[1,", b'[{"id":1,"method":"ping"}] x']:
            with self.subTest(body=body):
                self.assertEqual(self.post(body).json()["error"]["code"], -32700)
        later = self.post(b'[{"jsonrpc":"2.0","id":1,"method":"ping"}]', {"MCP-Protocol-Version": "2025-11-25"})
        self.assertEqual((later.status, later.json()["error"]["code"]), (200, -32700))


class StatelessRevisionTest(ServerTestCase):
    server_env = {"MCP_API_KEY": KEY}

    def send(self, message, headers=None, key=KEY):
        headers = headers_for(message) if headers is None else headers
        return self.srv.post_mcp(message, key=key, headers=headers)

    def legacy(self, method, params=None):
        body = {"jsonrpc": "2.0", "id": 1, "method": method}
        if params is not None:
            body["params"] = params
        return self.srv.post_mcp(body, key=KEY).json()["result"]

    def test_discover(self):
        reply = self.send(stateless_message("server/discover"))
        self.assertEqual(reply.status, 200)
        result = reply.json()["result"]
        instructions = result.pop("instructions")
        self.assertEqual(result, {"resultType": "complete", "supportedVersions": SUPPORTED,
                                  "capabilities": {"tools": {}}, "ttlMs": 3600000, "cacheScope": "public",
                                  "_meta": SERVER_META})
        self.assertIn("basecamp_list_projects", instructions)
        self.assertLess(instructions.count(". "), 3)

    def test_tools_list_is_the_catalogue_with_caching_hints(self):
        reply = self.send(stateless_message("tools/list"))
        self.assertEqual(reply.status, 200)
        self.assertEqual(reply.json()["result"], {"resultType": "complete", **self.legacy("tools/list"),
                                                  "ttlMs": 3600000, "cacheScope": "public", "_meta": SERVER_META})

    def test_tools_call_is_the_legacy_result_marked_complete(self):
        for name, arguments in [("basecamp_list_projects", {}), ("nope", {}), ("basecamp_find_project", None)]:
            with self.subTest(name=name):
                params = {"name": name} if arguments is None else {"name": name, "arguments": arguments}
                reply = self.send(stateless_message("tools/call", params))
                self.assertEqual(reply.status, 200)
                self.assertEqual(reply.json()["result"], {"resultType": "complete",
                                                          **self.legacy("tools/call", params), "_meta": SERVER_META})

    def test_client_info_is_optional_and_unknown_meta_is_ignored(self):
        message = stateless_message("tools/list", {"_meta": meta(
            **{"io.modelcontextprotocol/clientInfo": {"name": "c", "version": "1"}, "progressToken": 3})})
        self.assertEqual(self.send(message).status, 200)

    def test_invalid_requests_in_the_order_of_their_checks(self):
        call = stateless_message("tools/call", {"name": "basecamp_list_projects"})
        no_caps = stateless_message("tools/list", {"_meta": meta(capabilities=False)})
        old = stateless_message("tools/list", version="2025-06-18")
        cases = [  # name, message, headers (None: matching), status, code
            ("no _meta, header says stateless", {"jsonrpc": "2.0", "id": 1, "method": "tools/list"},
             {"MCP-Protocol-Version": STATELESS, "Mcp-Method": "tools/list"}, 400, -32602),
            ("no capabilities", no_caps, None, 400, -32602),
            ("capabilities not an object", stateless_message("tools/list", {"_meta": meta(
                **{"io.modelcontextprotocol/clientCapabilities": 1})}), None, 400, -32602),
            ("no version header", call, {"Mcp-Method": "tools/call", "Mcp-Name": "basecamp_list_projects"},
             400, -32020),
            ("version header differs", old, {"MCP-Protocol-Version": STATELESS, "Mcp-Method": "tools/list"},
             400, -32020),
            ("no method header", call, {"MCP-Protocol-Version": STATELESS, "Mcp-Name": "basecamp_list_projects"},
             400, -32020),
            ("method header in another case", call, {**headers_for(call), "Mcp-Method": "TOOLS/CALL"}, 400, -32020),
            ("no name header", call, {"MCP-Protocol-Version": STATELESS, "Mcp-Method": "tools/call"}, 400, -32020),
            ("name header differs", call, {**headers_for(call), "Mcp-Name": "basecamp_find_project"}, 400, -32020),
            ("unsupported version", stateless_message("tools/list", version="v999"), None, 400, -32022),
            ("legacy version in _meta", old, None, 400, -32022),
            ("bad tool call params", stateless_message("tools/call", {"name": 5}),
             {"MCP-Protocol-Version": STATELESS, "Mcp-Method": "tools/call"}, 200, -32602),
        ]
        for name, message, headers, status, code in cases:
            with self.subTest(name):
                reply = self.send(message, headers)
                self.assertEqual(reply.status, status, reply.body)
                doc = reply.json()
                self.assertEqual((doc["id"], doc["error"]["code"]), (1, code))
                if code == -32022:
                    self.assertEqual(doc["error"]["data"], {"supported": SUPPORTED, "requested": message["params"][
                        "_meta"]["io.modelcontextprotocol/protocolVersion"]})

    def test_header_values_ignore_blanks_and_names_may_be_base64(self):
        call = stateless_message("tools/call", {"name": "basecamp_list_projects"})
        encoded = "=?base64?" + base64.b64encode(b"basecamp_list_projects").decode() + "?="
        for headers in [{"mcp-protocol-version": " 2026-07-28 ", "MCP-METHOD": "\ttools/call", "mcp-name": encoded},
                        {**headers_for(call), "Mcp-Name": " basecamp_list_projects\t"}]:
            with self.subTest(headers=headers):
                reply = self.send(call, headers)
                self.assertEqual(reply.status, 200, reply.body)
                self.assertEqual(reply.json()["result"]["content"][0]["text"], NOT_CONNECTED)

    def test_methods_not_offered_are_404(self):
        for method in ["initialize", "ping", "logging/setLevel", "resources/subscribe", "resources/unsubscribe",
                       "subscriptions/listen", "prompts/list", "resources/list", "nope"]:
            with self.subTest(method=method):
                reply = self.send(stateless_message(method))
                self.assertEqual(reply.status, 404)
                self.assertEqual(reply.header("Content-Type"), "application/json")
                self.assertEqual(reply.json(), {"jsonrpc": "2.0", "id": 1, "error": {
                    "code": -32601, "message": "method not found", "data": method}})

    def test_notifications_are_acknowledged_without_checks(self):
        for method in ["notifications/cancelled", "notifications/initialized"]:
            with self.subTest(method=method):
                message = {"jsonrpc": "2.0", "method": method, "params": {"requestId": 1, "_meta": meta()}}
                reply = self.srv.post_mcp(message, key=KEY)
                self.assertEqual((reply.status, reply.body), (202, b""))

    def test_admission_is_unchanged(self):
        message = stateless_message("server/discover")
        self.assertEqual(self.send(message, key="wrong").status, 401)
        reply = self.send(message, {**headers_for(message), "Origin": "http://evil.example.com"})
        self.assertEqual(reply.status, 403)


if __name__ == "__main__":
    unittest.main()
