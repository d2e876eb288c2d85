"""JSON as other programs write it, through the real binary: lone surrogate escapes (a JavaScript
string cut inside an emoji) and repeated keys, in Basecamp's answers, in the token file and in MCP
messages. A lone surrogate reads as U+FFFD; of repeated keys every member counts, in order, the
last one wins, and a wrong type in any of them fails the decoding."""

import json
import unittest

from harness import Server, ServerTestCase
from report_fixtures import ACCOUNT, APP, TOKEN, ReportCase

PROJECTS = f"/{ACCOUNT}/projects.json"
REPLACEMENT = "\ufffd"


def page(*elements):
    return ("[" + ",".join(elements) + "]").encode()


class BasecampAnswersTest(ReportCase):
    def list_projects(self, body):
        self.fb.set_raw(PROJECTS, 200, body, {"Content-Type": "application/json"})
        return self.call("basecamp_list_projects", {"status": ""})

    def test_lone_surrogates_read_as_replacement_characters(self):
        cases = [  # name, name member as written, name as reported
            ("alone", r'"A\ud800B"', f"A{REPLACEMENT}B"),
            ("reversed pair", r'"\udc00\ud800"', REPLACEMENT * 2),
            ("high then a plain character", r'"\ud83dx"', f"{REPLACEMENT}x"),
            ("valid pair", r'"\ud83d\ude00"', "\U0001F600"),
            ("escaped backslash", r'"\\ud800"', "\\ud800"),
        ]
        for name, written, shown in cases:
            with self.subTest(name):
                element = '{"id":1,"name":%s,"status":"active","app_url":"%s/p","skipped":"\\udfff"}' % (written, APP)
                text, is_error = self.list_projects(page(element))
                self.assertFalse(is_error, text)
                self.assertEqual(text, f"Projects (1):\n- {shown} [ID 1] — active\n  {APP}/p\n")

    def test_repeated_keys_follow_one_rule_in_pages_and_documents(self):
        self.assertEqual(self.list_projects(page('{"id":1,"name":"a","Name":"b","name":"c","status":"x"}'))[0],
                         "Projects (1):\n- c [ID 1] — x\n  \n")
        text, is_error = self.list_projects(page('{"id":"x","id":7,"name":"n"}'))
        self.assertTrue(is_error, text)
        self.fb.set_raw(f"/{ACCOUNT}/projects/501.json", 200,
                        b'{"id":501,"name":"a","Name":"b","name":"c","dock":[]}', {"Content-Type": "application/json"})
        self.assertEqual(self.ok("basecamp_get_open_todos", project_id=501), "c — 0 open to-dos\nNo matching to-dos found.\n")
        self.fb.set_raw(f"/{ACCOUNT}/projects/502.json", 200, b'{"id":"x","id":502,"name":"n","dock":[]}',
                        {"Content-Type": "application/json"})
        self.assertTrue(self.fails("basecamp_get_open_todos", project_id=502).startswith("Error: JSON: "))


class TokenFileTest(unittest.TestCase):
    def health_of(self, token_text):
        with Server(token=token_text) as srv:
            return srv.health()

    def test_token_file_with_odd_json_is_read(self):
        base = '"access_token":"t","expires_at":0,"account_id":7'
        cases = [  # name, token file, account name seen
            ("lone surrogate", '{%s,"account_name":"Caf\\ud800"}' % base, f"Caf{REPLACEMENT}"),
            ("repeated keys", '{%s,"account_name":"a","Account_Name":"b","account_name":"c"}' % base, "c"),
        ]
        for name, text, account in cases:
            with self.subTest(name):
                health = self.health_of(text)
                self.assertEqual((health["connected"], health["account"]), (True, account))


class MCPMessageTest(ServerTestCase):
    def test_a_lone_surrogate_in_an_argument_keeps_the_id(self):
        body = (b'{"jsonrpc":"2.0","id":42,"method":"tools/call",'
                b'"params":{"name":"basecamp_find_project","arguments":{"query":"\\ud83d"}}}')
        reply = self.srv.post_mcp(body)
        self.assertEqual(reply.json()["id"], 42)
        self.assertIn("result", reply.json())

    def test_repeated_keys_in_messages(self):
        cases = [  # name, body, expected code (None: a result)
            ("method of the wrong type first", b'{"jsonrpc":"2.0","id":1,"method":5,"method":"ping"}', -32700),
            ("method repeated, last wins", b'{"jsonrpc":"2.0","id":1,"method":"tools/list","method":"ping"}', None),
            ("tool name of the wrong type first",
             b'{"jsonrpc":"2.0","id":1,"method":"tools/call","params":{"name":5,"name":"basecamp_list_projects"}}',
             -32602),
        ]
        for name, body, code in cases:
            with self.subTest(name):
                doc = self.srv.post_mcp(body).json()
                if code is None:
                    self.assertEqual(doc.get("result"), {})
                else:
                    self.assertEqual(doc["error"]["code"], code, doc)


if __name__ == "__main__":
    unittest.main()
