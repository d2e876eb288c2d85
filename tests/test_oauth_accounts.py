"""Which account the OAuth callback connects, through the real binary and the fake authorization
server: only Basecamp accounts, the one pinned by BASECAMP_ACCOUNT_ID, or the one the person picks
on the callback's page when the login has several."""

import html.parser
import json
import os
import unittest
import urllib.parse

from fake_basecamp import FakeBasecamp
from harness import Server, read_bytes

PAGE = "<h1>Basecamp connected</h1><p>Account: {} ({})</p><p>You can close this tab.</p>"
NO_BASECAMP = (b"This login has no Basecamp account (only other products, such as HEY): sign in to Basecamp "
               b"with a login that has one and open /oauth/start again\n")
HEY = {"id": 77, "name": "Mail", "product": "hey"}
FIRST = {"id": 11, "name": "First & Co", "product": "bc3"}
SECOND = {"id": 22, "name": "Second", "product": "bc3"}


class ChoiceForm(html.parser.HTMLParser):
    """The choice page's form: where it posts, its hidden key and its buttons (value, text)."""

    def __init__(self, page):
        super().__init__()
        self.action, self.key, self.buttons, self._button = None, None, [], None
        self.feed(page)

    def handle_starttag(self, tag, attrs):
        a = dict(attrs)
        if tag == "form":
            self.action = (a.get("method"), a.get("action"))
        elif tag == "input" and a.get("name") == "choice":
            self.key = a.get("value")
        elif tag == "button":
            self._button = [a.get("name"), a.get("value"), ""]

    def handle_data(self, data):
        if self._button is not None:
            self._button[2] += data

    def handle_endtag(self, tag):
        if tag == "button" and self._button is not None:
            self.buttons.append(tuple(self._button))
            self._button = None


class AccountTestCase(unittest.TestCase):
    def setUp(self):
        self.fb = FakeBasecamp().start()
        self.addCleanup(self.fb.stop)

    def server(self, accounts, env=None):
        self.fb.accounts = accounts
        srv = Server(fake=self.fb, env=env).start()
        self.addCleanup(srv.stop)
        return srv

    def choose(self, srv, key, account, cookie=None):
        cookie = srv.oauth_cookie if cookie is None else cookie
        body = urllib.parse.urlencode({"choice": key, "account": account})
        headers = {"Content-Type": "application/x-www-form-urlencoded"}
        if cookie:
            headers["Cookie"] = cookie
        return srv.request("POST", "/oauth/account", body=body, headers=headers)

    def assertNotConnected(self, srv):
        self.assertFalse(os.path.exists(srv.token_file))
        self.assertFalse(srv.health()["connected"])

    def assertConnected(self, srv, account):
        self.assertEqual(json.loads(read_bytes(srv.token_file))["account_id"], account["id"])
        self.assertEqual(srv.health()["account"], account["name"])


class OnlyBasecampTest(AccountTestCase):
    def test_the_account_connected(self):
        api = {"id": 5, "name": "Api", "product": "x", "href": "https://3.basecampapi.com/5"}
        cases = [  # name, accounts, connected (None: refused as no Basecamp account)
            ("only a HEY account", [HEY], None),
            ("HEY first, then Basecamp", [HEY, FIRST], FIRST),
            ("Basecamp by its API address", [HEY, api], api),
            ("a Basecamp account without an id", [HEY, {"id": 0, "name": "Zero", "product": "bc3"}], None),
            ("no accounts at all", [], None),
        ]
        for name, accounts, connected in cases:
            with self.subTest(name):
                srv = self.server(accounts)
                reply = srv.oauth_flow()
                if connected is None:
                    self.assertEqual((reply.status, reply.body), (403, NO_BASECAMP))
                    self.assertNotConnected(srv)
                else:
                    self.assertEqual(reply.status, 200, reply.body)
                    self.assertIn(f"({connected['id']})".encode(), reply.body)
                    self.assertConnected(srv, connected)

    def test_a_pinned_account(self):
        cases = [  # name, BASECAMP_ACCOUNT_ID, status, body
            ("the second of two", "22", 200, PAGE.format("Second", 22).encode()),
            ("not among them", "33", 403, b"This login has no Basecamp account 33 (BASECAMP_ACCOUNT_ID); its "
                                          b"Basecamp accounts are First & Co (11), Second (22)\n"),
            ("a HEY account", "77", 403, b"This login has no Basecamp account 77 (BASECAMP_ACCOUNT_ID); its "
                                         b"Basecamp accounts are First & Co (11), Second (22)\n"),
        ]
        for name, pinned, status, body in cases:
            with self.subTest(name):
                srv = self.server([FIRST, HEY, SECOND], env={"BASECAMP_ACCOUNT_ID": pinned})
                reply = srv.oauth_flow()
                self.assertEqual((reply.status, reply.body), (status, body))
                if status == 200:
                    self.assertConnected(srv, SECOND)
                else:
                    self.assertNotConnected(srv)


class ChoiceTest(AccountTestCase):
    def ask(self, srv):
        reply = srv.oauth_flow()
        self.assertEqual(reply.status, 200, reply.body)
        self.assertEqual(reply.header("X-Frame-Options"), "DENY")
        form = ChoiceForm(reply.body.decode())
        self.assertEqual(form.action, ("post", "account"))  # beside the callback: /oauth/account
        self.assertEqual(form.buttons, [("account", "11", "First & Co (11)"), ("account", "22", "Second (22)")])
        self.assertRegex(form.key, r"^[0-9a-f]{48}$")
        self.assertNotConnected(srv)  # nothing is kept before the choice
        return form.key

    def test_the_person_picks_one_of_several(self):
        srv = self.server([FIRST, HEY, SECOND])
        key = self.ask(srv)
        self.assertEqual(self.choose(srv, key, "22", cookie="").status, 400)  # another process
        self.assertNotConnected(srv)
        reply = self.choose(srv, key, "22")
        self.assertEqual((reply.status, reply.body), (200, PAGE.format("Second", 22).encode()))
        self.assertConnected(srv, SECOND)
        again = self.choose(srv, key, "11")
        self.assertEqual(again.status, 400)
        self.assertIn(b"already used", again.body)
        self.assertConnected(srv, SECOND)

    def test_a_choice_outside_the_offer_connects_nothing(self):
        srv = self.server([FIRST, HEY, SECOND])
        for account in ["77", "33", ""]:
            with self.subTest(account=account):
                reply = self.choose(srv, self.ask(srv), account)
                self.assertEqual(reply.status, 400)
                self.assertTrue(reply.body.startswith(b"Not one of the accounts offered: First & Co (11), Second (22)"))
                self.assertNotConnected(srv)

    def test_only_a_post_chooses(self):
        srv = self.server([FIRST, SECOND])
        reply = srv.request("GET", "/oauth/account?choice=x&account=11")
        self.assertEqual((reply.status, reply.header("Allow")), (405, "POST"))


if __name__ == "__main__":
    unittest.main()
