"""The token file through the real binary: what start-up loads from it (seen through /health) and
what the OAuth flow saves into it."""

import json
import os
import re
import stat
import threading
import time
import unittest

from fake_basecamp import FakeBasecamp
from harness import Server, read_bytes, write_token



def current_umask():
    """The creation mask the server inherits, read without setting it (os.umask can only read
    by changing it)."""
    with open("/proc/self/status") as status:
        for line in status:
            if line.startswith("Umask:"):
                return int(line.split()[1], 8)
    return 0o022


_MASK = current_umask()
FILE_MODE = 0o600 & ~_MASK
DIR_MODE = 0o700 & ~_MASK


def safe_json(text):
    """A JSON string literal escaped the HTML-safe way."""
    out = json.dumps(text, ensure_ascii=False)
    return out.replace("<", "\\u003c").replace(">", "\\u003e").replace("&", "\\u0026")


def token_file_bytes(access, refresh, expires_at, account_id, name):
    """The token file's exact layout."""
    return (f'{{\n  "access_token": {safe_json(access)},\n  "refresh_token": {safe_json(refresh)},\n'
            f'  "expires_at": {expires_at},\n  "account_id": {account_id},\n  "account_name": {safe_json(name)}\n}}'
            ).encode()


def mode(path):
    return stat.S_IMODE(os.stat(path).st_mode)


def write_mode(path, file_mode):
    with open(path, "wb") as f:
        f.write(b"bait")
    os.chmod(path, file_mode)


def read_link_or_bytes(path):
    return ("link", os.readlink(path)) if os.path.islink(path) else ("file", read_bytes(path))


class LoadTest(unittest.TestCase):
    def test_start_up_loads_what_the_file_holds(self):
        cases = [  # name, file content, connected, account
            ("all five fields", {"access_token": "a", "refresh_token": "r", "expires_at": 0, "account_id": 7,
                                 "account_name": "Acme"}, True, "Acme"),
            ("only token and account id", {"access_token": "a", "account_id": 7}, True, ""),
            ("expires_at of the wrong type keeps the rest",
             {"access_token": "a", "refresh_token": "r", "expires_at": "soon", "account_id": 7,
              "account_name": "Acme"}, True, "Acme"),
            ("account_id of the wrong type stays 0",
             {"access_token": "a", "account_id": "7", "account_name": "Acme"}, False, "Acme"),
            ("keys matched without regard to case", {"Access_Token": "a", "ACCOUNT_ID": 7, "account_Name": "Acme"},
             True, "Acme"),
            ("unknown keys ignored", {"access_token": "a", "account_id": 7, "account_name": "Acme",
                                      "scope": ["read"], "extra": {"x": 1}}, True, "Acme"),
            ("null values leave fields empty", {"access_token": "a", "account_id": 7, "account_name": None},
             True, ""),
            ("escaped name", b'{"access_token":"a","account_id":7,"account_name":"R\\u0026D \\u003c1\\u003e"}',
             True, "R&D <1>"),
            ("not JSON", b"not json at all", False, ""),
            ("empty file", b"", False, ""),
            ("cut short", b'{"access_token":"a","account_id":7,"account_name":"Acme"', False, ""),
            ("text after the object", b'{"access_token":"a","account_id":7,"account_name":"Acme"} x', False, ""),
            ("top-level array", b'[{"access_token":"a","account_id":7,"account_name":"Acme"}]', False, ""),
            ("null", b"null", False, ""),
        ]
        for name, content, connected, account in cases:
            with self.subTest(name), Server(token=content) as srv:
                health = srv.health()
                self.assertEqual((health["connected"], health["account"]), (connected, account))
                self.assertTrue(health["ok"])

    def test_missing_or_unreadable_file_does_not_stop_start_up(self):
        unreadable = r"The token file \S+ could not be read \({}\); connect Basecamp again at /oauth/start if it stays so"
        for name, env, prepare, logged in [
            ("no file", {}, None, None),
            ("a directory in its place", {}, lambda srv: os.makedirs(srv.token_file), r"read \S+: Is a directory"),
            ("not JSON", {}, lambda srv: write_token(srv.token_file, b"{oops"), r".+"),
            ("default path, no file", {"TOKEN_FILE": None}, None, None),
        ]:
            with self.subTest(name):
                srv = Server(env=env)
                self.addCleanup(srv.stop)
                if prepare:
                    prepare(srv)
                srv.start()
                self.assertEqual(srv.health()["connected"], False)
                if logged:
                    srv.wait_log(unreadable.format(logged))
                else:
                    self.assertFalse([m for m in srv.log_messages() if "token file" in m], srv.log_text())


class SaveTest(unittest.TestCase):
    def setUp(self):
        self.fb = FakeBasecamp().start()
        self.addCleanup(self.fb.stop)

    def server(self, **kw):
        srv = Server(fake=self.fb, **kw)
        self.addCleanup(srv.stop)
        return srv

    def last_access(self):
        """The access token the fake issued last (it numbers them from 1)."""
        return f"fake-access-{len(self.fb.requests_to('/authorization/token'))}"

    def flow(self, srv):
        before = int(time.time())
        reply = srv.oauth_flow()
        after = int(time.time())
        self.assertEqual(reply.status, 200, reply.body)
        return before, after

    def check_saved(self, path, access, refresh, expires_range, account_id, name):
        data = read_bytes(path)
        m = re.search(rb'"expires_at": (-?\d+),', data)
        self.assertIsNotNone(m, data)
        expires_at = int(m.group(1))
        if expires_range is None:
            self.assertEqual(expires_at, 0)
        else:
            self.assertTrue(expires_range[0] <= expires_at <= expires_range[1], (expires_range, expires_at))
        self.assertEqual(data, token_file_bytes(access, refresh, expires_at, account_id, name))
        self.assertEqual(sorted(os.listdir(os.path.dirname(path))), [os.path.basename(path)])

    def test_flow_saves_the_exact_file_with_private_modes(self):
        self.fb.account_name = "Fake & Co <x>"
        srv = self.server().start()
        self.assertFalse(os.path.exists(os.path.dirname(srv.token_file)))
        before, after = self.flow(srv)
        span = (before + self.fb.expires_in, after + self.fb.expires_in)
        self.check_saved(srv.token_file, "fake-access-1", "fake-refresh-1", span, 5550001,
                         "Fake & Co <x>")
        self.assertIn(b'"account_name": "Fake \\u0026 Co \\u003cx\\u003e"\n}', read_bytes(srv.token_file))
        self.assertEqual(mode(srv.token_file), FILE_MODE)
        self.assertEqual(mode(os.path.dirname(srv.token_file)), DIR_MODE)
        self.assertEqual(srv.health()["account"], "Fake & Co <x>")

    def test_zero_expiry_and_empty_refresh_token_are_written(self):
        self.fb.set_json("/authorization/token", {"access_token": "t&1"})
        srv = self.server().start()
        self.flow(srv)
        self.check_saved(srv.token_file, "t&1", "", None, 5550001, "Fake Co")
        self.assertIn(b'"access_token": "t\\u00261",', read_bytes(srv.token_file))

    def test_missing_parent_directories_are_created_private(self):
        srv = self.server(env={"TOKEN_FILE": "nest/a/b/token.json"}).start()
        self.flow(srv)
        self.assertEqual(srv.token_file, os.path.join(srv.workdir, "nest/a/b/token.json"))
        self.assertTrue(os.path.isfile(srv.token_file))
        for sub in ["nest", "nest/a", "nest/a/b"]:
            self.assertEqual(mode(os.path.join(srv.workdir, sub)), DIR_MODE, sub)
        self.assertEqual(mode(srv.token_file), FILE_MODE)
        self.assertEqual(os.listdir(os.path.dirname(srv.token_file)), ["token.json"])

    def test_default_path_is_under_the_working_directory(self):
        srv = self.server(env={"TOKEN_FILE": None}).start()
        self.flow(srv)
        path = os.path.join(srv.workdir, "data", "basecamp-token.json")
        self.assertTrue(os.path.isfile(path))
        self.assertEqual(json.loads(read_bytes(path))["access_token"], "fake-access-1")

    def test_old_file_is_replaced(self):
        srv = self.server(token={"access_token": "old", "account_id": 1, "account_name": "Old", "extra": "x" * 4000})
        srv.start()
        self.assertEqual(srv.health()["account"], "Old")
        before, after = self.flow(srv)
        span = (before + self.fb.expires_in, after + self.fb.expires_in)
        self.check_saved(srv.token_file, "fake-access-1", "fake-refresh-1", span, 5550001, "Fake Co")

    def test_what_others_left_in_the_directory_is_never_written_through(self):
        umask_000 = ["sh", "-c", 'umask 000; exec "$0"']  # the tightest mode must not come from the mask
        cases = [  # name, set-up in the token directory
            ("a .tmp anyone may write", lambda d, bait: write_mode(os.path.join(d, "token.json.tmp"), 0o666)),
            ("a .tmp linked to another file", lambda d, bait: os.symlink(bait, os.path.join(d, "token.json.tmp"))),
            ("an old token file anyone may read", lambda d, bait: write_mode(os.path.join(d, "token.json"), 0o644)),
            ("the token file linked to another file", lambda d, bait: os.symlink(bait, os.path.join(d, "token.json"))),
        ]
        for name, prepare in cases:
            with self.subTest(name):
                srv = self.server(prefix=umask_000)
                directory = os.path.dirname(srv.token_file)
                os.makedirs(directory, mode=0o700)
                bait = os.path.join(srv.workdir, "bait")
                write_mode(bait, 0o644)
                prepare(directory, bait)
                others = {n: read_link_or_bytes(os.path.join(directory, n)) for n in os.listdir(directory)
                          if n != "token.json"}
                srv.start()
                self.flow(srv)
                info = os.lstat(srv.token_file)
                self.assertTrue(stat.S_ISREG(info.st_mode))
                self.assertEqual(stat.S_IMODE(info.st_mode), 0o600)
                self.assertEqual(json.loads(read_bytes(srv.token_file))["access_token"], self.last_access())
                self.assertEqual(read_bytes(bait), b"bait")
                self.assertEqual(stat.S_IMODE(os.stat(bait).st_mode), 0o644)
                left = {n: read_link_or_bytes(os.path.join(directory, n)) for n in os.listdir(directory)
                        if n != "token.json"}
                self.assertEqual(left, others, "a file of the save was left behind, or another's was touched")

    def test_a_save_that_fails_is_logged_and_said(self):
        srv = self.server(env={"TOKEN_FILE": "blocker/token.json"})
        write_token(os.path.join(srv.workdir, "blocker"), b"a plain file")
        srv.start()
        reply = srv.oauth_flow()
        self.assertEqual(reply.status, 200, reply.body)
        page = reply.body.decode()
        self.assertTrue(page.startswith("<h1>Basecamp connected for this run only</h1>"
                                        "<p>Account: Fake Co (5550001)</p>"), page)
        self.assertIn("The token file could not be saved: mkdir blocker: not a directory.", page)
        self.assertIn("after a restart it is no longer connected", page)
        srv.wait_log(r"The token file was not saved \(mkdir blocker: not a directory\); Basecamp stays connected "
                     r"only until the server stops")
        health = srv.health()
        self.assertEqual((health["connected"], health["account"]), (True, "Fake Co"))
        self.assertEqual(read_bytes(os.path.join(srv.workdir, "blocker")), b"a plain file")

    def test_concurrent_saves_leave_one_complete_file(self):
        # Each code gets tokens of its own length, so that a file mixing two saves (a longer one
        # partly overwritten by a shorter one, or two writes interleaved) cannot pass for one.
        issued = {f"c{n}": (f"access-{n}-" + "a" * (n * 97), f"refresh-{n}-" + "r" * (n * 61)) for n in range(8)}

        def token(req):
            access, refresh = issued[req.form["code"][0]]
            return 200, {"access_token": access, "refresh_token": refresh, "expires_in": 3600}, None

        self.fb.set_handler("/authorization/token", token)
        srv = self.server().start()
        sign_ins = [(srv.oauth_start(), srv.oauth_cookie) for _ in range(8)]  # eight browsers
        replies = []

        def callback(n):
            state, cookie = sign_ins[n]
            replies.append(srv.oauth_callback(f"state={state}&code=c{n}", cookie=cookie).status)

        threads = [threading.Thread(target=callback, args=(n,)) for n in range(8)]
        for t in threads:
            t.start()
        for t in threads:
            t.join(15)
        self.assertEqual(replies, [200] * 8)
        data = read_bytes(srv.token_file)
        saved = json.loads(data)
        self.assertIn((saved["access_token"], saved["refresh_token"]), set(issued.values()))
        self.assertEqual(data, token_file_bytes(saved["access_token"], saved["refresh_token"],
                                                saved["expires_at"], 5550001, "Fake Co"))
        self.assertEqual(os.listdir(os.path.dirname(srv.token_file)), ["token.json"])


if __name__ == "__main__":
    unittest.main()
