"""The MCP endpoint through the real binary: admission, the origin rule, methods, the JSON-RPC
envelope, parse errors, the body limit, tools/call failures and the tool catalogue."""

import json
import unittest

from harness import Server, ServerTestCase

KEY = "ab c+d"
UNAUTHORIZED = b'{"error":"unauthorized"}\n'
FORBIDDEN = b'{"error":"forbidden origin"}\n'
DESCRIPTION = b'{"endpoint":"/mcp","name":"quillmere-readonly","transport":"streamable-http"}\n'
PING = b'{"jsonrpc":"2.0","id":1,"method":"ping"}'
LIMIT = 2 * 1024 * 1024


class AdmissionTest(ServerTestCase):
    server_env = {"MCP_API_KEY": KEY}

    def post(self, target="/mcp", authorization=None):
        headers = {} if authorization is None else {"Authorization": authorization}
        return self.srv.request("POST", target, body=PING, headers=headers)

    def test_admission_table(self):
        cases = [  # name, target, Authorization header, admitted
            ("nothing", "/mcp", None, False),
            ("query key, + and %2B", "/mcp?key=ab+c%2Bd", None, True),
            ("query key, lower-case escapes", "/mcp?key=ab%20c%2bd", None, True),
            ("query key among others", "/mcp?x=1&key=ab+c%2Bd&y=2", None, True),
            ("query + is a blank", "/mcp?key=ab+c+d", None, False),
            ("first query key counts", "/mcp?key=ab+c%2Bd&key=wrong", None, True),
            ("second query key ignored", "/mcp?key=wrong&key=ab+c%2Bd", None, False),
            ("query key not trimmed", "/mcp?key=ab+c%2Bd+", None, False),
            ("query key prefix", "/mcp?key=ab+c%2B", None, False),
            ("query key longer", "/mcp?key=ab+c%2Bdd", None, False),
            ("query key other case", "/mcp?KEY=ab+c%2Bd", None, False),
            ("empty query key", "/mcp?key=", None, False),
            ("Bearer header", "/mcp", "Bearer ab c+d", True),
            ("bare key header", "/mcp", "ab c+d", True),
            ("Bearer with trailing blanks", "/mcp", "Bearer ab c+d   ", True),
            ("Bearer with extra blanks after it", "/mcp", "Bearer    ab c+d", True),
            ("bare key with tabs", "/mcp", "\tab c+d\t", True),
            ("lower-case bearer", "/mcp", "bearer ab c+d", False),
            ("upper-case BEARER", "/mcp", "BEARER ab c+d", False),
            ("Bearer without a blank", "/mcp", "Bearerab c+d", False),
            ("Basic scheme", "/mcp", "Basic ab c+d", False),
            ("Bearer alone", "/mcp", "Bearer", False),
            ("Bearer and blank alone", "/mcp", "Bearer ", False),
            ("header key other case", "/mcp", "Bearer AB C+D", False),
            ("header key prefix", "/mcp", "Bearer ab c+", False),
            ("header key longer", "/mcp", "Bearer ab c+dd", False),
            ("query right, header wrong", "/mcp?key=ab+c%2Bd", "Bearer nope", True),
            ("query wrong, header right", "/mcp?key=nope", "Bearer ab c+d", True),
            ("lower-case bearer, query right", "/mcp?key=ab+c%2Bd", "bearer ab c+d", True),
        ]
        for name, target, auth, admitted in cases:
            with self.subTest(name):
                reply = self.post(target, auth)
                if admitted:
                    self.assertEqual((reply.status, reply.body), (200, b'{"jsonrpc":"2.0","id":1,"result":{}}\n'))
                else:
                    self.assertEqual((reply.status, reply.body), (401, UNAUTHORIZED))
                    self.assertEqual(reply.header("Content-Type"), "application/json")

    def test_refusal_comes_before_the_method(self):
        for method in ["GET", "POST", "HEAD", "PUT", "DELETE", "OPTIONS", "FOO"]:
            with self.subTest(method=method):
                reply = self.srv.request(method, "/mcp", headers={"Authorization": "Bearer wrong"})
                self.assertEqual(reply.status, 401)
                if method != "HEAD":
                    self.assertEqual(reply.body, UNAUTHORIZED)
        reply = self.srv.post_mcp(b'{"jsonrpc":"2.0","method":"notifications/initialized"}')
        self.assertEqual((reply.status, reply.body), (401, UNAUTHORIZED))
        reply = self.srv.post_mcp(b'{"jsonrpc":"2.0","method":"notifications/initialized"}', key=KEY)
        self.assertEqual((reply.status, reply.body), (202, b""))

    def test_no_key_configured_admits_everyone(self):
        with Server(env={"MCP_API_KEY": ""}) as srv:
            for auth in [None, "Bearer whatever", "bearer x"]:
                with self.subTest(auth=auth):
                    reply = srv.request("POST", "/mcp?key=zzz", body=PING,
                                        headers={} if auth is None else {"Authorization": auth})
                    self.assertEqual(reply.status, 200)
                    self.assertEqual(reply.json()["result"], {})


class OriginTest(ServerTestCase):
    server_env = {"MCP_API_KEY": KEY, "PUBLIC_URL": "https://mcp.example.test:8443/base/"}

    def test_allowed_origins_fall_through_to_the_key_check(self):
        for origin in ["http://127.0.0.1", "http://127.0.0.1:5173", "https://127.0.0.1:1",
                       "http://localhost", "https://localhost:3000", "http://[::1]", "https://[::1]:8080",
                       "https://mcp.example.test:8443"]:
            with self.subTest(origin=origin):
                keyed = self.srv.request("POST", "/mcp", body=PING,
                                         headers={"Origin": origin, "Authorization": "Bearer " + KEY})
                self.assertEqual(keyed.status, 200, keyed.body)
                self.assertEqual(keyed.json()["result"], {})
                get = self.srv.request("GET", "/mcp?key=ab+c%2Bd", headers={"Origin": origin})
                self.assertEqual((get.status, get.body), (200, DESCRIPTION))
                unkeyed = self.srv.request("POST", "/mcp", body=PING, headers={"Origin": origin})
                self.assertEqual((unkeyed.status, unkeyed.body), (401, UNAUTHORIZED))

    def test_foreign_origins_are_forbidden_before_the_key_check(self):
        for origin in ["http://evil.test", "null", "http://127.0.0.1.evil.test", "http://localhost.evil.test:80",
                       "http://127.0.0.2", "http://127.0.0.10", "ftp://127.0.0.1", "http://mcp.example.test:8443",
                       "https://mcp.example.test", "https://mcp.example.test:8444", "https://example.test:8443"]:
            for method, target, auth in [("POST", "/mcp", None), ("POST", "/mcp", "Bearer " + KEY),
                                         ("GET", "/mcp?key=ab+c%2Bd", None), ("DELETE", "/mcp", None)]:
                with self.subTest(origin=origin, method=method, auth=auth):
                    headers = {"Origin": origin}
                    if auth:
                        headers["Authorization"] = auth
                    reply = self.srv.request(method, target, body=PING if method == "POST" else None,
                                             headers=headers)
                    self.assertEqual((reply.status, reply.body), (403, FORBIDDEN))
                    self.assertEqual(reply.header("Content-Type"), "application/json")

    def test_other_routes_ignore_the_origin(self):
        reply = self.srv.request("GET", "/health", headers={"Origin": "http://evil.test"})
        self.assertEqual(reply.status, 200)


class MethodsTest(ServerTestCase):
    server_env = {"MCP_API_KEY": KEY}

    def post(self, body):
        return self.srv.post_mcp(body, key=KEY)

    def test_get_answers_the_description(self):
        for accept in [None, "application/json", "*/*", "text/html"]:
            with self.subTest(accept=accept):
                headers = {"Authorization": "Bearer " + KEY}
                if accept:
                    headers["Accept"] = accept
                reply = self.srv.request("GET", "/mcp", headers=headers)
                self.assertEqual((reply.status, reply.body), (200, DESCRIPTION))
                self.assertEqual(reply.header("Allow"), "POST")
                self.assertEqual(reply.header("Content-Type"), "application/json")

    def test_get_asking_for_an_event_stream_is_refused(self):
        for accept in ["text/event-stream", "application/json, text/event-stream",
                       "text/event-stream;q=0.9, application/json"]:
            with self.subTest(accept=accept):
                reply = self.srv.request("GET", "/mcp", headers={"Authorization": "Bearer " + KEY,
                                                                 "Accept": accept})
                self.assertEqual((reply.status, reply.body), (405, b""))
                self.assertEqual(reply.header("Allow"), "POST")

    def test_other_methods_get_405_without_body_or_allow(self):
        for method in ["HEAD", "PUT", "OPTIONS", "DELETE", "PATCH", "FOO", "get", "post"]:
            with self.subTest(method=method):
                reply = self.srv.request(method, "/mcp", headers={"Authorization": "Bearer " + KEY},
                                         body=PING if method in ("PUT", "post") else None)
                self.assertEqual((reply.status, reply.body), (405, b""))
                self.assertIsNone(reply.header("Allow"))

    def test_method_table_exact_replies(self):
        cases = [  # name, body, exact reply
            ("initialize", b'{"jsonrpc":"2.0","id":1,"method":"initialize","params":{"protocolVersion":"2024-11-05",'
                           b'"capabilities":{"roots":{}},"clientInfo":{"name":"t","version":"0"}}}',
             b'{"jsonrpc":"2.0","id":1,"result":{"capabilities":{"tools":{"listChanged":false}},'
             b'"protocolVersion":"2025-11-25","serverInfo":{"name":"quillmere-readonly","version":"1.0.0"}}}\n'),
            ("initialize without params", b'{"id":"i","method":"initialize"}',
             b'{"jsonrpc":"2.0","id":"i","result":{"capabilities":{"tools":{"listChanged":false}},'
             b'"protocolVersion":"2025-11-25","serverInfo":{"name":"quillmere-readonly","version":"1.0.0"}}}\n'),
            ("ping string id", b'{"jsonrpc":"2.0","id":"abc","method":"ping"}',
             b'{"jsonrpc":"2.0","id":"abc","result":{}}\n'),
            ("ping without id", b'{"jsonrpc":"2.0","method":"ping"}', b'{"jsonrpc":"2.0","result":{}}\n'),
            ("ping null id", b'{"jsonrpc":"2.0","id":null,"method":"ping"}', b'{"jsonrpc":"2.0","result":{}}\n'),
            ("id 1.0 as sent", b'{"id":1.0,"method":"ping"}', b'{"jsonrpc":"2.0","id":1.0,"result":{}}\n'),
            ("id 1.5", b'{"id":1.5,"method":"ping"}', b'{"jsonrpc":"2.0","id":1.5,"result":{}}\n'),
            ("negative id", b'{"id":-7,"method":"ping"}', b'{"jsonrpc":"2.0","id":-7,"result":{}}\n'),
            ("id beyond 2^53", b'{"id":9007199254740993,"method":"ping"}',
             b'{"jsonrpc":"2.0","id":9007199254740993,"result":{}}\n'),
            ("id beyond 2^64", b'{"id":123456789012345678901234567890,"method":"ping"}',
             b'{"jsonrpc":"2.0","id":123456789012345678901234567890,"result":{}}\n'),
            ("id 1e21 as sent", b'{"id":1e21,"method":"ping"}', b'{"jsonrpc":"2.0","id":1e21,"result":{}}\n'),
            ("id 1E-7 as sent", b'{"id":1E-7,"method":"ping"}', b'{"jsonrpc":"2.0","id":1E-7,"result":{}}\n'),
            ("id true", b'{"id":true,"method":"ping"}', b'{"jsonrpc":"2.0","id":true,"result":{}}\n'),
            ("object id sorted", b'{"id":{"b":1,"a":[true,null,"x"]},"method":"ping"}',
             b'{"jsonrpc":"2.0","id":{"a":[true,null,"x"],"b":1},"result":{}}\n'),
            ("array id", b'{"id":[2,"<"],"method":"ping"}', b'{"jsonrpc":"2.0","id":[2,"\\u003c"],"result":{}}\n'),
            ("html-safe string id", b'{"id":"<a&b>","method":"ping"}',
             b'{"jsonrpc":"2.0","id":"\\u003ca\\u0026b\\u003e","result":{}}\n'),
            ("params ignored by ping", b'{"id":2,"method":"ping","params":[1,2]}',
             b'{"jsonrpc":"2.0","id":2,"result":{}}\n'),
            ("jsonrpc not examined", b'{"jsonrpc":"1.0","id":3,"method":"ping"}',
             b'{"jsonrpc":"2.0","id":3,"result":{}}\n'),
            ("jsonrpc null", b'{"jsonrpc":null,"id":3,"method":"ping"}', b'{"jsonrpc":"2.0","id":3,"result":{}}\n'),
            ("unknown members ignored", b'{"id":4,"method":"ping","extra":{"x":1}}',
             b'{"jsonrpc":"2.0","id":4,"result":{}}\n'),
            ("key case-insensitive", b'{"ID":5,"Method":"ping"}', b'{"jsonrpc":"2.0","id":5,"result":{}}\n'),
            ("white space around the value", b'\n {"id":6,"method":"ping"} \r\n\t',
             b'{"jsonrpc":"2.0","id":6,"result":{}}\n'),
            ("null body", b"null", b'{"jsonrpc":"2.0","error":{"code":-32601,"message":"method not found","data":""}}\n'),
            ("Ping", b'{"id":7,"method":"Ping"}',
             b'{"jsonrpc":"2.0","id":7,"error":{"code":-32601,"message":"method not found","data":"Ping"}}\n'),
            ("empty method", b'{"id":8,"method":""}',
             b'{"jsonrpc":"2.0","id":8,"error":{"code":-32601,"message":"method not found","data":""}}\n'),
            ("null method", b'{"id":8,"method":null}',
             b'{"jsonrpc":"2.0","id":8,"error":{"code":-32601,"message":"method not found","data":""}}\n'),
            ("method html-safe in data", b'{"id":9,"method":"a<b"}',
             b'{"jsonrpc":"2.0","id":9,"error":{"code":-32601,"message":"method not found","data":"a\\u003cb"}}\n'),
            ("big id in an error", b'{"id":9007199254740993,"method":"nope"}',
             b'{"jsonrpc":"2.0","id":9007199254740993,"error":{"code":-32601,"message":"method not found",'
             b'"data":"nope"}}\n'),
            ("big id of a tool call", b'{"id":9007199254740993,"method":"tools/call","params":null}',
             b'{"jsonrpc":"2.0","id":9007199254740993,"result":{"content":[{"type":"text","text":'
             b'"Error: unknown tool \\"\\""}],"isError":true}}\n'),
            ("tools/call params null", b'{"id":10,"method":"tools/call","params":null}',
             b'{"jsonrpc":"2.0","id":10,"result":{"content":[{"type":"text","text":"Error: unknown tool \\"\\""}],'
             b'"isError":true}}\n'),
        ]
        for name, body, expected in cases:
            with self.subTest(name):
                reply = self.post(body)
                self.assertEqual(reply.status, 200)
                self.assertEqual(reply.header("Content-Type"), "application/json")
                self.assertEqual(reply.body, expected)

    def test_initialized_notification_is_acknowledged_empty(self):
        for body in [b'{"jsonrpc":"2.0","method":"notifications/initialized"}',
                     b'{"jsonrpc":"2.0","id":1,"method":"notifications/initialized","params":{}}']:
            with self.subTest(body=body):
                reply = self.post(body)
                self.assertEqual((reply.status, reply.body), (202, b""))

    def test_notifications_get_an_empty_202(self):
        method_not_found = b'{"jsonrpc":"2.0",%s"error":{"code":-32601,"message":"method not found","data":"%s"}}\n'
        cases = [  # name, body, status, exact reply body
            ("cancelled", b'{"jsonrpc":"2.0","method":"notifications/cancelled",'
                          b'"params":{"requestId":3,"reason":"user"}}', 202, b""),
            ("progress", b'{"jsonrpc":"2.0","method":"notifications/progress",'
                         b'"params":{"progressToken":"t","progress":1}}', 202, b""),
            ("roots changed", b'{"jsonrpc":"2.0","method":"notifications/roots/list_changed"}', 202, b""),
            ("unknown notification", b'{"method":"notifications/whatever"}', 202, b""),
            ("with an id it is a request", b'{"jsonrpc":"2.0","id":5,"method":"notifications/cancelled"}', 200,
             method_not_found % (b'"id":5,', b"notifications/cancelled")),
            ("a null id is an id", b'{"jsonrpc":"2.0","id":null,"method":"notifications/progress"}', 200,
             method_not_found % (b"", b"notifications/progress")),
            ("no slash", b'{"jsonrpc":"2.0","method":"notifications"}', 200,
             method_not_found % (b"", b"notifications")),
            ("other case", b'{"jsonrpc":"2.0","method":"Notifications/cancelled"}', 200,
             method_not_found % (b"", b"Notifications/cancelled")),
            ("ping without id is still answered", b'{"jsonrpc":"2.0","method":"ping"}', 200,
             b'{"jsonrpc":"2.0","result":{}}\n'),
        ]
        for name, body, status, expected in cases:
            with self.subTest(name):
                reply = self.post(body)
                self.assertEqual((reply.status, reply.body), (status, expected))
                self.assertEqual(reply.header("Content-Length"), str(len(expected)))
        refused = self.srv.post_mcp(b'{"jsonrpc":"2.0","method":"notifications/cancelled"}')
        self.assertEqual((refused.status, refused.body), (401, UNAUTHORIZED))

    def test_a_posted_response_is_acknowledged_empty(self):
        cases = [  # name, body, acknowledged
            ("result", b'{"jsonrpc":"2.0","id":1,"result":{"roots":[]}}', True),
            ("error", b'{"jsonrpc":"2.0","id":"s","error":{"code":-1,"message":"no"}}', True),
            ("error for an unreadable request", b'{"jsonrpc":"2.0","id":null,"error":{"code":-32700}}', True),
            ("null result", b'{"jsonrpc":"2.0","id":2,"result":null}', True),
            ("no id", b'{"jsonrpc":"2.0","result":{}}', False),
            ("a method too", b'{"jsonrpc":"2.0","id":3,"method":"ping","result":{}}', False),
            ("neither result nor error", b'{"jsonrpc":"2.0","id":4}', False),
        ]
        for name, body, acknowledged in cases:
            with self.subTest(name):
                reply = self.post(body)
                if acknowledged:
                    self.assertEqual((reply.status, reply.body), (202, b""))
                else:
                    self.assertEqual(reply.status, 200)
                    self.assertIn("result" if b'"ping"' in body else "error", reply.json())

    def test_undecodable_bodies_are_parse_errors_without_id(self):
        cases = [b"", b"   ", b"[]", b'[{"jsonrpc":"2.0","id":1,"method":"ping"}]', b'"ping"', b"42", b"true",
                 b"{", b'{"id":1,"method":"ping",}', b"{'id':1}", b'{"id":1,"method":5}',
                 b'{"id":1,"method":["ping"]}', b'{"id":1,"jsonrpc":5,"method":"ping"}',
                 b'{"id":1,"jsonrpc":{},"method":"ping"}', b'{"id":1,"method":"ping"} x',
                 b'{"id":1,"method":"ping"}{}', b'{"id":1,"method":"ping"} null', b"nul"]
        prefix = b'{"jsonrpc":"2.0","error":{"code":-32700,"message":"parse error","data":"'
        for body in cases:
            with self.subTest(body=body):
                # Arrays are batches under 2025-03-26 (test_mcp_revisions), the revision of requests
                # without the header; under the later revisions they stay parse errors.
                reply = self.srv.post_mcp(body, key=KEY, headers={"MCP-Protocol-Version": "2025-06-18"})
                self.assertEqual(reply.status, 200)
                self.assertTrue(reply.body.startswith(prefix), reply.body)
                self.assertTrue(reply.body.endswith(b'"}}\n'), reply.body)
                doc = reply.json()
                self.assertEqual(set(doc), {"jsonrpc", "error"})
                self.assertIsInstance(doc["error"]["data"], str)

    def test_the_body_is_cut_at_two_mebibytes(self):
        def sized(total, tail=b""):
            head, end = b'{"id":1,"method":"ping","pad":"', b'"}'
            return head + b"a" * (total - len(head) - len(end) - len(tail)) + end + tail

        cases = [  # name, body, parse error expected
            ("one byte over, brace last", sized(LIMIT + 1), True),
            ("exactly the limit", sized(LIMIT), False),
            ("the limit and a byte never read", sized(LIMIT) + b"x", False),
            ("big padding under the limit", sized(LIMIT - 1000), False),
        ]
        for name, body, parse_error in cases:
            with self.subTest(name):
                reply = self.post(body)
                self.assertEqual(reply.status, 200)
                if parse_error:
                    self.assertEqual(reply.json()["error"]["code"], -32700)
                    self.assertEqual(reply.json()["error"]["message"], "parse error")
                    self.assertNotIn("id", reply.json())
                else:
                    self.assertEqual(reply.body, b'{"jsonrpc":"2.0","id":1,"result":{}}\n')
        self.assertEqual(len(sized(LIMIT + 1)), LIMIT + 1)
        self.assertEqual(self.srv.request("GET", "/health").status, 200)


class ToolCallFailureTest(ServerTestCase):

    def test_bad_params_are_invalid_params_with_the_id(self):
        for params in [None, 5, "x", [], {"name": 5}, {"name": True}, {"name": "x", "arguments": []},
                       {"name": "x", "arguments": "a"}, {"name": "x", "arguments": 3}]:
            with self.subTest(params=params):
                msg = {"jsonrpc": "2.0", "id": "p", "method": "tools/call"}
                if params is not None:
                    msg["params"] = params
                reply = self.srv.post_mcp(msg)
                self.assertEqual(reply.status, 200)
                self.assertTrue(reply.body.startswith(
                    b'{"jsonrpc":"2.0","id":"p","error":{"code":-32602,"message":"invalid params","data":"'),
                    reply.body)
                self.assertIsInstance(reply.json()["error"]["data"], str)
        reply = self.srv.post_mcp(b'{"method":"tools/call"}')
        self.assertNotIn("id", reply.json())
        self.assertEqual(reply.json()["error"]["code"], -32602)

    def test_unknown_tool_names_are_quoted(self):
        cases = [  # name sent, error text
            ("", 'Error: unknown tool ""'),
            ("Basecamp_list_projects", 'Error: unknown tool "Basecamp_list_projects"'),
            ("basecamp_list_projects ", 'Error: unknown tool "basecamp_list_projects "'),
            (" basecamp_list_projects", 'Error: unknown tool " basecamp_list_projects"'),
            ("BASECAMP_PROJECT_STATUS", 'Error: unknown tool "BASECAMP_PROJECT_STATUS"'),
            ("basecamp_list", 'Error: unknown tool "basecamp_list"'),
            ('a\nb"c', 'Error: unknown tool "a\\nb\\"c"'),
            ("back\\slash", 'Error: unknown tool "back\\\\slash"'),
            ("\a\b\f\r\t\v", 'Error: unknown tool "\\a\\b\\f\\r\\t\\v"'),
            ("\x01\x1f\x7f", 'Error: unknown tool "\\x01\\x1f\\x7f"'),
            ("caf\u00e9 \u65e5\u672c \U0001f600", 'Error: unknown tool "caf\u00e9 \u65e5\u672c \U0001f600"'),
            ("nb\u00a0sp", 'Error: unknown tool "nb\\u00a0sp"'),
            ("soft\u00adhyphen", 'Error: unknown tool "soft\\u00adhyphen"'),
            ("line\u2028sep", 'Error: unknown tool "line\\u2028sep"'),
            ("\U0010ffff", 'Error: unknown tool "\\U0010ffff"'),
        ]
        for name, text in cases:
            with self.subTest(name=name):
                reply = self.srv.post_mcp({"jsonrpc": "2.0", "id": 1, "method": "tools/call",
                                           "params": {"name": name, "arguments": {"limit": 1}}})
                self.assertEqual(reply.status, 200)
                result = reply.json()["result"]
                self.assertEqual(result, {"content": [{"type": "text", "text": text}], "isError": True})
        for params in [{}, {"name": None}, {"name": None, "arguments": None}]:
            with self.subTest(params=params):
                status, doc = self.srv.rpc("tools/call", params)
                self.assertEqual(doc["result"]["content"][0]["text"], 'Error: unknown tool ""')

    def test_reply_bytes_are_html_safe(self):
        reply = self.srv.post_mcp({"jsonrpc": "2.0", "id": 1, "method": "tools/call",
                                   "params": {"name": "<b>&\u2014"}})
        self.assertEqual(reply.body, b'{"jsonrpc":"2.0","id":1,"result":{"content":[{"type":"text","text":'
                                     b'"Error: unknown tool \\"\\u003cb\\u003e\\u0026\xe2\x80\x94\\""}],'
                                     b'"isError":true}}\n')


def schema(properties, required=None):
    s = {"type": "object", "properties": properties, "additionalProperties": False}
    if required:
        s["required"] = required
    return s


def bounded(minimum, maximum, default):
    return {"type": "integer", "minimum": minimum, "maximum": maximum, "default": default}


HINTS = {"readOnlyHint": True, "destructiveHint": False, "idempotentHint": True, "openWorldHint": False}
PROJECT_ID = {"type": "integer"}
CATALOGUE = [
    ("basecamp_list_projects", "List Basecamp projects: the active ones, or the archived or trashed ones. Read-only.",
     schema({
        "status": {"type": "string", "enum": ["active", "archived", "trashed"], "default": "active",
                   "description": "Which projects; an empty status lists what Basecamp lists by default: "
                                  "the active ones"},
        "limit": bounded(1, 100, 50)})),
    ("basecamp_find_project", "Find Basecamp projects by partial name. Read-only.", schema({
        "query": {"type": "string", "description": "Partial project name"}}, ["query"])),
    ("basecamp_get_open_todos", "Get incomplete to-dos for a project, including assignees and due dates. Read-only.",
     schema({"project_id": PROJECT_ID, "limit": bounded(1, 200, 100)}, ["project_id"])),
    ("basecamp_get_overdue_todos", "Get incomplete project to-dos whose due date is before today. Read-only.",
     schema({"project_id": PROJECT_ID}, ["project_id"])),
    ("basecamp_get_recent_messages", "Get recent message-board posts for a project. Read-only.",
     schema({"project_id": PROJECT_ID, "limit": bounded(1, 50, 10)}, ["project_id"])),
    ("basecamp_get_recent_activity", "Get recent activity events for a project. Read-only.",
     schema({"project_id": PROJECT_ID, "days": bounded(1, 90, 7), "limit": bounded(1, 100, 50)}, ["project_id"])),
    ("basecamp_project_status", "Produce a compact live status snapshot: open/overdue to-dos, recent messages, "
     "and recent activity. Read-only.", schema({"project_id": PROJECT_ID}, ["project_id"])),
]


def canonical(value):
    """JSON text with sorted keys: tells 100 from 100.0 and true from 1."""
    return json.dumps(value, sort_keys=True)


class CatalogueTest(unittest.TestCase):
    def test_tools_list_is_the_catalogue(self):
        with Server() as srv:
            reply = srv.post_mcp(b'{"jsonrpc":"2.0","id":1,"method":"tools/list"}')
        self.assertEqual(reply.status, 200)
        doc = reply.json()
        self.assertEqual(list(doc), ["jsonrpc", "id", "result"])
        self.assertEqual(list(doc["result"]), ["tools"])
        tools = doc["result"]["tools"]
        self.assertEqual([t["name"] for t in tools], [c[0] for c in CATALOGUE])
        for tool, (name, description, input_schema) in zip(tools, CATALOGUE):
            with self.subTest(tool=name):
                self.assertEqual(list(tool), ["name", "description", "inputSchema", "annotations"])
                self.assertEqual(tool["description"], description)
                self.assertTrue(description.endswith(" Read-only."))
                self.assertEqual(canonical(tool["inputSchema"]), canonical(input_schema))
                self.assertEqual(canonical(tool["annotations"]), canonical(HINTS))
        # Integers are written as integers: no number in the reply has a fraction.
        self.assertNotRegex(reply.body.replace(b'"jsonrpc":"2.0"', b""), rb"\d\.\d")

    def test_the_catalogue_does_not_depend_on_the_connection_or_the_key(self):
        token = {"access_token": "a", "refresh_token": "r", "expires_at": 0, "account_id": 7, "account_name": "A"}
        body = b'{"jsonrpc":"2.0","id":"l","method":"tools/list","params":{"cursor":"x"}}'
        with Server() as plain, Server(token=token, env={"MCP_API_KEY": "k"}) as connected:
            self.assertTrue(connected.health()["connected"])
            self.assertFalse(plain.health()["connected"])
            first = plain.post_mcp(body)
            second = connected.post_mcp(body, key="k")
            again = plain.post_mcp(body)
        self.assertEqual(first.status, 200)
        self.assertEqual(first.body, second.body)
        self.assertEqual(first.body, again.body)
        self.assertEqual(len(first.json()["result"]["tools"]), 7)


if __name__ == "__main__":
    unittest.main()
