"""Connecting Basecamp in a real browser: Debian's Chromium, headless, driven by playwright-core,
opens /oauth/start with the key on "localhost" (the redirect URI names 127.0.0.1), is moved to
127.0.0.1 and given the sign-in's cookie there, goes to the fake's authorization page, clicks its
approve button and arrives at the server's "Basecamp connected" page, or first at the page that
asks which of two Basecamp accounts to connect. The screenshot is kept in the build directory."""

import json
import os
import subprocess
import unittest

from fake_basecamp import FakeBasecamp, add_sample
from harness import BIN, Server, free_port

HERE = os.path.dirname(os.path.abspath(__file__))
CHROMIUM = "/usr/bin/chromium"
SCRIPT_DIR = os.path.join(HERE, "browser")
SCREENSHOT = os.path.join(os.path.dirname(os.path.abspath(BIN)), "oauth-connected.png")


@unittest.skipUnless(os.access(CHROMIUM, os.X_OK),
                     f"{CHROMIUM} is not installed (scripts/install-deps installs Debian's chromium "
                     "where it can); the browser test needs it")
class BrowserOAuthTest(unittest.TestCase):
    def setUp(self):
        self.fb = FakeBasecamp().start()
        self.addCleanup(self.fb.stop)
        add_sample(self.fb)
        self.fb.approve_page = True
        port = free_port()  # the redirect URI, made from PUBLIC_URL, must name this server
        self.srv = Server(fake=self.fb, port=port, env={"MCP_API_KEY": "k", "PUBLIC_URL": f"http://127.0.0.1:{port}"})
        self.srv.start()
        self.addCleanup(self.srv.stop)

    def run_browser(self, *account_button):
        if os.path.exists(SCREENSHOT):
            os.unlink(SCREENSHOT)
        start = f"http://localhost:{self.srv.port}/oauth/start?key=k"
        done = subprocess.run(["node", "oauth_flow.mjs", start, SCREENSHOT, *account_button],
                              cwd=SCRIPT_DIR, capture_output=True, text=True, timeout=120,
                              env={"PATH": "/usr/bin:/bin", "HOME": self.srv.workdir})
        self.assertEqual(done.returncode, 0, done.stderr)
        pages = json.loads(done.stdout)
        self.assertTrue(pages["authorizePage"]["url"].startswith(self.fb.origin + "/authorization/new?"), pages)
        cookie, = pages["cookies"]
        self.assertEqual((cookie["name"], cookie["domain"], cookie["path"], cookie["httpOnly"], cookie["sameSite"],
                          cookie["valueLength"]), ("quillmere_oauth", "127.0.0.1", "/oauth", True, "Lax", 32))
        self.assertTrue(pages["callbackURL"].startswith(f"http://127.0.0.1:{self.srv.port}/oauth/callback?"))
        self.assertGreater(os.path.getsize(SCREENSHOT), 1000)
        approvals = [r for r in self.fb.requests_to("/authorization/new") if r.method == "POST"]
        self.assertEqual(len(approvals), 1, "the button was pressed once")
        self.assertEqual(approvals[0].form["approve"], ["yes"])
        return pages

    def assertConnected(self, account_id, name):
        with open(self.srv.token_file) as f:
            token = json.load(f)
        self.assertEqual((token["account_id"], token["account_name"]), (account_id, name))
        self.assertTrue(token["access_token"].startswith("fake-access-"))
        health = self.srv.health()
        self.assertEqual((health["connected"], health["account"]), (True, name))

    def test_approve_button_connects_the_account(self):
        pages = self.run_browser()
        self.assertEqual(pages["heading"], "Basecamp connected")
        self.assertIn("Account: Northwind Studio (5550001)", pages["text"])
        self.assertConnected(5550001, "Northwind Studio")

    def test_the_person_picks_one_of_two_basecamp_accounts(self):
        self.fb.accounts = [{"id": 5550001, "name": "Northwind Studio", "product": "bc3"},
                            {"id": 5550002, "name": "Northwind Mail", "product": "hey"},
                            {"id": 5550003, "name": "Side Project", "product": "bc3"}]
        pages = self.run_browser("Side Project (5550003)")
        self.assertEqual(pages["choiceHeading"], "Choose a Basecamp account")
        self.assertEqual(pages["finalURL"], f"http://127.0.0.1:{self.srv.port}/oauth/account")
        self.assertEqual(pages["heading"], "Basecamp connected")
        self.assertIn("Account: Side Project (5550003)", pages["text"])
        self.assertConnected(5550003, "Side Project")


if __name__ == "__main__":
    unittest.main()
