"""Crash safety of the token file: the server is killed with SIGKILL at random moments while
refreshes keep rewriting its token file, 200 times over. After every kill the file must hold one
refresh answer whole (an access token with the refresh token and expiry that came with it), and
the next server must load it, refresh with it and save again.

Every answer of the fake token endpoint expires within the refresh margin, so every tool call
refreshes (concurrent calls share one refresh) and the file is rewritten back to back. Each
answer is numbered, a-N with r-N, and its expires_in is taken from N, so that a file mixing two
answers is told apart."""

import http.client
import json
import os
import random
import shutil
import tempfile
import threading
import time
import unittest

from fake_basecamp import FakeBasecamp
from harness import Server, write_token

ACCOUNT = 5550001
PROJECTS = f"/{ACCOUNT}/projects.json"
KILLS = 200
CLIENTS = 3
DEADLINE = 240  # seconds for all the kills; about a minute in a plain build
KILL_WINDOW = 0.06  # a kill lands this long at most after the first refresh of a run


def expires_in(n):
    """Seconds answer n is valid: always within the 300 s refresh margin, and 7 s apart from
    the next answer's, far more than the clock moves while one is saved."""
    return 1 + (n % 40) * 7


class TokenEndpoint:
    """Answers refreshes with numbered tokens and records when each was issued and which refresh
    token each request presented."""

    def __init__(self):
        self.lock = threading.Lock()
        self.issued = 0
        self.issued_at = {}
        self.presented = []
        self.first_refresh = threading.Event()

    def __call__(self, req):
        with self.lock:
            self.issued += 1
            n = self.issued
            self.issued_at[n] = time.time()
            self.presented.append(req.form.get("refresh_token", [""])[0])
        self.first_refresh.set()
        return 200, {"access_token": f"a-{n}", "refresh_token": f"r-{n}", "expires_in": expires_in(n)}, None

    def new_run(self):
        with self.lock:
            self.presented = []
        self.first_refresh.clear()

    def first_presented(self):
        with self.lock:
            return self.presented[0] if self.presented else None


def keep_calling(srv, stop):
    """Calls a tool over and over on one connection until told to stop or the server is gone."""
    body = json.dumps({"jsonrpc": "2.0", "id": 1, "method": "tools/call",
                       "params": {"name": "basecamp_list_projects"}})
    conn = srv.connect(timeout=5)
    try:
        while not stop.is_set():
            srv.request("POST", "/mcp", body=body, headers={"Content-Type": "application/json"}, conn=conn)
    except (OSError, http.client.HTTPException):
        pass  # the kill ends the connection mid-request
    finally:
        conn.close()


class TokenFileCrashTest(unittest.TestCase):
    def setUp(self):
        self.fb = FakeBasecamp().start()
        self.addCleanup(self.fb.stop)
        self.fb.set_pages(PROJECTS, [[{"id": 7, "name": "Apollo", "status": "active", "dock": []}]])
        self.endpoint = TokenEndpoint()
        self.fb.set_handler("/authorization/token", self.endpoint)
        self.dir = tempfile.mkdtemp(prefix="quillmere-crash-")
        self.addCleanup(shutil.rmtree, self.dir, True)
        self.token_file = os.path.join(self.dir, "data", "token.json")
        write_token(self.token_file, {"access_token": "a-0", "refresh_token": "r-0", "expires_at": 1,
                                      "account_id": ACCOUNT, "account_name": "Fake Co"})

    def server(self):
        return Server(fake=self.fb, env={"TOKEN_FILE": self.token_file}).start()

    def saved_answer(self):
        """The number of the answer the token file holds, after checking that the file is whole
        and holds nothing but that answer and the account."""
        with open(self.token_file, "rb") as f:
            raw = f.read()
        doc = json.loads(raw)  # a torn file fails here
        self.assertEqual(set(doc), {"access_token", "refresh_token", "expires_at", "account_id",
                                    "account_name"})
        self.assertEqual((doc["account_id"], doc["account_name"]), (ACCOUNT, "Fake Co"), raw)
        n = int(doc["access_token"].removeprefix("a-"))
        self.assertEqual(doc["refresh_token"], f"r-{n}", f"the tokens of two answers: {raw}")
        if n > 0:
            issued = self.endpoint.issued_at[n]
            offset = doc["expires_at"] - expires_in(n)
            self.assertTrue(issued - 2 <= offset <= issued + 2, f"an expiry of another answer: {raw}")
        return n

    def kill_during_refreshes(self):
        """One run: a server refreshing under load, killed at a random moment."""
        self.endpoint.new_run()
        srv = self.server()
        stop = threading.Event()
        clients = [threading.Thread(target=keep_calling, args=(srv, stop)) for _ in range(CLIENTS)]
        try:
            for c in clients:
                c.start()
            self.assertTrue(self.endpoint.first_refresh.wait(10), "the server never refreshed")
            time.sleep(random.uniform(0, KILL_WINDOW))
            srv.proc.kill()
        finally:
            stop.set()
            srv.proc.kill()
            for c in clients:
                c.join(10)
            srv.stop()

    def test_the_file_survives_kills_during_saves(self):
        before = self.saved_answer()
        deadline = time.monotonic() + DEADLINE
        for kill in range(KILLS):
            self.assertLess(time.monotonic(), deadline, f"only {kill} kills in {DEADLINE} s")
            self.kill_during_refreshes()
            # The server loaded the file the last one left: its first refresh presented that token.
            self.assertEqual(self.endpoint.first_presented(), f"r-{before}", f"kill {kill}")
            after = self.saved_answer()
            self.assertGreaterEqual(after, before, f"kill {kill}: the file went back to an older answer")
            before = after

        # The next save works: a last server refreshes once more and the file takes the new answer.
        self.endpoint.new_run()
        srv = self.server()
        try:
            text, is_error = srv.call_tool("basecamp_list_projects")
            self.assertFalse(is_error, text)
        finally:
            srv.stop()
        self.assertEqual(self.endpoint.first_presented(), f"r-{before}")
        self.assertGreater(self.saved_answer(), before)
        # What the killed saves left behind went at the last start.
        self.assertEqual(os.listdir(os.path.dirname(self.token_file)), ["token.json"])


if __name__ == "__main__":
    unittest.main()
