"""A fake Basecamp for the end-to-end tests and the demo: one HTTP/1.1 origin on 127.0.0.1
that plays both the authorization server and the API.

    with FakeBasecamp() as fb:                   # binds an ephemeral port at once, serves on enter
        env["BASECAMP_API_ORIGIN"] = env["BASECAMP_AUTH_ORIGIN"] = fb.origin
        fb.set_json("/5550001/projects/7.json", {"id": 7, "name": "Apollo"})
        fb.set_pages("/5550001/projects.json", [[p1, p2], [p3]])
        ...
        assert fb.requests_to("/5550001/projects.json")[1].target == "/5550001/projects.json?page=2"

Routes (the last registration of a path wins; built-in routes are ordinary routes and can be replaced):
- Routes are matched on the path alone: the query of a request plays no part (except `page` in
  a collection), and a query given when registering is dropped. The recording keeps the full target.
- set_json(path, obj, status=200, headers=None): one JSON document.
- set_pages(path, pages, headers=None): a collection, a list of pages, each a list of records.
  Page n is answered at `path?page=n` (page 1 also without a query); every page but the last
  carries `Link: <ORIGIN/path?page=n+1>; rel="next"` (other query parameters are kept before
  `page`). A page beyond the last answers `[]`. Pages are encoded once, when registered.
- set_generated_pages(path, pages, per_page, make): the same with make(i) giving record i.
- set_raw(path, status, body, headers=None, reason=None): any bytes, e.g. HTML or a huge body.
- set_handler(path, fn): fn(request) returns (status, body, headers); a body that is bytes is
  sent as is, a str as text/plain, anything else as JSON.
- Unknown paths answer 404 with {"status":404,"error":"Not Found"}.

Faults: fb.fault(key, delay=0, truncate=False, reset=False, stall=False, times=None) -> Fault.
The key is a path, or a full target when it holds "?" (e.g. "/1/projects.json?page=2").
`delay` waits before answering; `truncate` announces a Content-Length bigger than the bytes sent,
then closes; `reset` closes with an RST (SO_LINGER 0) without answering; `stall` (True = 120 s, or
a number of seconds) never answers and closes when the client goes away or the time is up.
`times` limits the fault to the first n hits. A Fault has `count`, the event `hit` (set at the
first hit) and the event `client_gone` (set when a stalled client disconnected).
clear_faults() removes them all.

Rate limit: fb.limit_rate(requests, window) answers API requests (every path but /authorization*)
beyond `requests` in any `window` seconds with 429 and `Retry-After` (whole seconds until a slot
frees), as Basecamp does; refused requests do not count. fb.refused counts those 429s.
fb.latency (seconds) delays every answer, to play a distant server.

Conditional requests: every 200 answer of the API carries an ETag (a digest of its body, Link and
X-Total-Count); a request whose If-None-Match names it gets 304 without a body, with the same Link
and X-Total-Count, and counts in fb.not_modified (fb.etags = False turns this off). fb.inactive = True answers every API request 404 with
`Reason: Account Inactive`, as Basecamp does for an expired or suspended account.
Concurrency: fb.in_flight and fb.max_in_flight count requests being answered; each Request has
`arrived` and `answered` (time.monotonic()) so that tests can see reads overlap.

Recording: fb.requests (a copy, in order of arrival), fb.requests_to(path_prefix),
fb.clear_requests(), fb.wait_for(path_prefix, n=1, timeout=10). A Request has method, target,
path, query (dict of lists), headers (case-insensitive .get), body, form (dict of lists) and
connection (the number of its TCP connection). fb.connections counts accepted connections.

Authorization server (built in): GET /authorization/new (with `response_type=code`, or the legacy
`type=web_server`) redirects to `redirect_uri` with `code` = fb.auth_code and the same `state`;
with fb.approve_page = True (standalone: --approve-page) it answers instead, as Basecamp does, an
HTML page naming fb.account_name with a form whose button ("Yes, I'll allow access") POSTs back to
/authorization/new, and that POST redirects. POST /authorization/token answers
`grant_type=authorization_code` (legacy: `type=web_server`) with access_token, refresh_token and
expires_in (fb.expires_in), and `grant_type=refresh_token` (legacy: `type=refresh`) with a new
access_token and expires_in. GET /authorization.json lists the login's accounts: fb.accounts when
set (a list of dicts with id, name and product; href and app_href are added unless given), else one bc3
account (fb.account_id, fb.account_name). With require_auth=True (standalone default) every
other path needs an `Authorization: Bearer` token that this fake issued.

Fixtures: fb.add_project(account, fixture, page_size=None) registers a project as Basecamp
documents it (see fake_accounts.py: to-do sets, lists, groups, to-dos outside lists, message
boards, timeline, card tables), lists it in /ACCOUNT/projects.json (active ones; `status=archived`
or `trashed` for those) and its to-dos in /ACCOUNT/projects/recordings.json. OMIT as a field value
removes that field. Collections are paged as Basecamp pages them (geared(items): 15, 30, 50, then
100) unless page_size is given; page_answer() answers one page of any list. stamp(hours_ago) gives
a local RFC 3339 date-time with offset, day(offset) a YYYY-MM-DD date relative to today,
add_sample(fb) the sample account of the standalone mode.

Standalone: python3 fake_basecamp.py [--port N] [--sample] [--no-auth] [--approve-page]; prints its origin as the
first line of stdout, then serves until killed.
"""

import argparse
import hashlib
import html
import http.server
import json
import select
import socket
import struct
import sys
import threading
import time
import urllib.parse
from dataclasses import dataclass, field
from datetime import date, datetime, timedelta

OMIT = object()
_NOT_FOUND = b'{"status":404,"error":"Not Found"}'
_JSON = "application/json; charset=utf-8"


def encode_json(obj):
    return json.dumps(obj, ensure_ascii=False, separators=(",", ":")).encode()


@dataclass
class Request:
    method: str
    target: str
    headers: object
    body: bytes
    connection: int
    arrived: float = 0.0   # time.monotonic() when the request was read
    answered: float = 0.0  # when its answer was sent (0 while it is in flight, or never answered)

    @property
    def path(self):
        return self.target.split("?", 1)[0]

    @property
    def query(self):
        return urllib.parse.parse_qs(urllib.parse.urlsplit(self.target).query, keep_blank_values=True)

    @property
    def form(self):
        return urllib.parse.parse_qs(self.body.decode("utf-8", "replace"), keep_blank_values=True)


@dataclass
class Fault:
    delay: float = 0
    truncate: bool = False
    reset: bool = False
    stall: float = 0
    times: int = None
    count: int = 0
    hit: threading.Event = field(default_factory=threading.Event)
    client_gone: threading.Event = field(default_factory=threading.Event)


@dataclass
class _Answer:
    status: int
    body: bytes
    headers: list
    reason: str = None


class _Pages:
    def __init__(self, pages, headers, total=None):
        self.pages = [list(p) for p in pages] or [[]]
        self.headers, self.total = headers, total

    def answer(self, fb, req):
        return page_answer(fb, req, self.pages, self.total, self.headers)


def _normalise(status, body, headers=None):
    headers = list((headers or {}).items())
    names = {k.lower() for k, _ in headers}
    if isinstance(body, str):
        body, ctype = body.encode(), "text/plain; charset=utf-8"
    elif not isinstance(body, (bytes, bytearray, memoryview)):
        body, ctype = encode_json(body), _JSON
    else:
        ctype = None
    if ctype and "content-type" not in names:
        headers.insert(0, ("Content-Type", ctype))
    return _Answer(status, bytes(body) if isinstance(body, bytearray) else body, headers)


class _Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    server_version = "FakeBasecamp/1"
    disable_nagle_algorithm = True  # headers and body leave in separate writes

    def setup(self):
        super().setup()
        self.fb = self.server.fb
        self.conn_id = self.fb._opened(self.connection)

    def finish(self):
        try:
            super().finish()
        finally:
            self.fb._closed(self.connection)

    def log_message(self, fmt, *args):
        if self.fb.verbose:
            sys.stderr.write("fake-basecamp %s\n" % (fmt % args))

    def handle_one_request(self):
        try:
            super().handle_one_request()
        except (OSError, ValueError):  # the client went away, or a reset fault closed the socket
            self.close_connection = True

    def __getattr__(self, name):
        if name.startswith("do_"):
            return self._serve
        raise AttributeError(name)

    def _read_body(self):
        if self.headers.get("Transfer-Encoding", "").lower() == "chunked":
            chunks = []
            while True:
                size = int(self.rfile.readline().split(b";")[0].strip() or b"0", 16)
                if size == 0:
                    while self.rfile.readline() not in (b"\r\n", b"\n", b""):
                        pass
                    return b"".join(chunks)
                chunks.append(self.rfile.read(size))
                self.rfile.readline()
        return self.rfile.read(int(self.headers.get("Content-Length") or 0))

    def _serve(self):
        req = Request(self.command, self.path, self.headers, self._read_body(), self.conn_id, time.monotonic())
        fb = self.fb
        fb._record(req)
        fb._enter()
        try:
            self._answer(req)
        finally:
            req.answered = time.monotonic()
            fb._leave()

    def _answer(self, req):
        fb = self.fb
        if fb.latency:
            time.sleep(fb.latency)
        wait = fb._over_rate(req)
        if wait is not None:
            return self._send(_normalise(429, "Rate limit exceeded\n", {"Retry-After": str(wait)}), False)
        fault = fb._take_fault(req)
        if fault and fault.delay:
            fb._stopping.wait(fault.delay)
        if fault and fault.reset:
            return self._reset()
        if fault and fault.stall:
            return self._stall(fault)
        answer = fb._conditional(req, fb._answer_for(req))
        self._send(answer, fault is not None and fault.truncate)

    def _send(self, answer, truncate):
        body = memoryview(answer.body)
        announced = len(body)
        if truncate:
            body = body[: len(body) // 2]
            announced = max(announced, len(body) + 1)
        self.send_response(answer.status, answer.reason)
        for name, value in answer.headers:
            self.send_header(name, value)
        self.send_header("Content-Length", str(announced))
        self.end_headers()
        if self.command != "HEAD":
            self.wfile.write(body)
        if truncate:
            self.close_connection = True

    def _reset(self):
        self.close_connection = True
        self.connection.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
        self.rfile.close()
        self.wfile.close()
        self.connection.close()  # the last reference: the kernel sends RST

    def _stall(self, fault):
        self.close_connection = True
        deadline = time.monotonic() + fault.stall
        while not self.fb._stopping.is_set() and time.monotonic() < deadline:
            readable, _, _ = select.select([self.connection], [], [], 0.1)
            if not readable:
                continue
            try:
                data = self.connection.recv(1, socket.MSG_PEEK)
            except OSError:
                data = b""
            if not data:
                fault.client_gone.set()
                return
            self.fb._stopping.wait(0.1)  # the client sent more; it is still there


class _Server(http.server.ThreadingHTTPServer):
    daemon_threads = True
    request_queue_size = 128

    def handle_error(self, request, client_address):
        if not isinstance(sys.exc_info()[1], OSError):
            super().handle_error(request, client_address)


class FakeBasecamp:
    def __init__(self, port=0, require_auth=False, account_id=5550001, verbose=False):
        self.require_auth = require_auth
        self.account_id = account_id
        self.account_name = "Fake Co"
        self.auth_code = "fake-auth-code"
        self.approve_page = False
        self.accounts = None
        self.expires_in = 1209600
        self.verbose = verbose
        self.inactive = False  # every API request answers 404 with "Reason: Account Inactive"
        self._lock = threading.Lock()
        self._stopping = threading.Event()
        self._routes, self._faults, self._requests = {}, {}, []
        self._projects, self._issued, self._open = {}, set(), set()
        self._recordings = {}
        self._connections = self._next = self._tokens = 0
        self._rate, self._admitted, self.refused, self.latency = None, [], 0, 0
        # Basecamp's answers carry an ETag; a request that names it in If-None-Match gets 304.
        self.etags, self.not_modified = True, 0
        self.in_flight = self.max_in_flight = 0
        self._server = _Server(("127.0.0.1", port), _Handler)
        self._server.fb = self
        self.port = self._server.server_address[1]
        self.origin = f"http://127.0.0.1:{self.port}"
        self._thread = None
        self.set_handler("/authorization/new", self._authorize)
        self.set_handler("/authorization/token", self._token)
        self.set_handler("/authorization.json", self._authorization_doc)

    # Life cycle.
    def start(self):
        self._thread = threading.Thread(target=self._server.serve_forever, args=(0.05,), daemon=True)
        self._thread.start()
        return self

    def stop(self):
        self._stopping.set()
        if self._thread:
            self._server.shutdown()
            self._thread.join()
        self._server.server_close()
        with self._lock:
            socks = list(self._open)
        for sock in socks:
            try:
                sock.shutdown(socket.SHUT_RDWR)
            except OSError:
                pass

    def __enter__(self):
        return self.start()

    def __exit__(self, *exc):
        self.stop()

    # Routes.
    def set_json(self, path, obj, status=200, headers=None):
        self._set(path, _normalise(status, encode_json(obj), {"Content-Type": _JSON, **(headers or {})}))

    def set_raw(self, path, status, body, headers=None, reason=None):
        answer = _normalise(status, body, headers)
        answer.reason = reason
        self._set(path, answer)

    def set_pages(self, path, pages, headers=None, total=None):
        self._set(path, _Pages(pages, headers, total))

    def set_generated_pages(self, path, pages, per_page, make):
        self.set_pages(path, [[make(p * per_page + i) for i in range(per_page)] for p in range(pages)])

    def set_handler(self, path, fn):
        self._set(path, fn)

    def set_handler_answer(self, path, fn):
        """fn(request) returns an answer made by page_answer or _normalise."""
        self._set(path, _RawRoute(fn))

    def _set(self, path, route):
        with self._lock:
            self._routes[path.split("?", 1)[0]] = route

    def _answer_for(self, req):
        with self._lock:
            route = self._routes.get(req.path)
        if self.inactive and not req.path.startswith("/authorization"):
            return _normalise(404, _NOT_FOUND, {"Content-Type": _JSON, "Reason": "Account Inactive"})
        if self.require_auth and not req.path.startswith("/authorization"):
            token = req.headers.get("Authorization", "")
            with self._lock:
                known = token.startswith("Bearer ") and token[7:] in self._issued
            if not known:
                return _normalise(401, "HTTP Token: Access denied.\n")
        if route is None:
            return _Answer(404, _NOT_FOUND, [("Content-Type", _JSON)])
        if isinstance(route, _Answer):
            return route
        if isinstance(route, _Pages):
            return route.answer(self, req)
        if isinstance(route, _RawRoute):
            return route.fn(req)
        return _normalise(*route(req))

    # Faults.
    def fault(self, key, delay=0, truncate=False, reset=False, stall=False, times=None):
        stall = 120.0 if stall is True else float(stall or 0)
        f = Fault(delay=delay, truncate=truncate, reset=reset, stall=stall, times=times)
        with self._lock:
            self._faults[key] = f
        return f

    def clear_faults(self):
        with self._lock:
            self._faults.clear()

    def _take_fault(self, req):
        with self._lock:
            f = self._faults.get(req.target) or self._faults.get(req.path)
            if f is None or (f.times is not None and f.count >= f.times):
                return None
            f.count += 1
        f.hit.set()
        return f

    # Rate limit.
    def limit_rate(self, requests, window):
        with self._lock:
            self._rate, self._admitted, self.refused = (requests, window), [], 0

    def _over_rate(self, req):
        """None when the request is admitted, else the whole seconds until a slot frees."""
        if req.path.startswith("/authorization"):
            return None
        with self._lock:
            if self._rate is None:
                return None
            requests, window = self._rate
            now = time.monotonic()
            self._admitted = [t for t in self._admitted if t > now - window]
            if len(self._admitted) < requests:
                self._admitted.append(now)
                return None
            self.refused += 1
            return max(1, int(-(-(self._admitted[0] + window - now) // 1)))

    # Conditional requests.
    def _conditional(self, req, answer):
        if not self.etags or answer.status != 200 or req.path.startswith("/authorization"):
            return answer
        # The tag covers what a 304 stands for: the body and the headers that describe the
        # collection. A 304 repeats Link and X-Total-Count, as Basecamp's do.
        described = [(n, v) for n, v in answer.headers if n.lower() in ("link", "x-total-count")]
        digest = hashlib.sha1(bytes(answer.body))
        for name, value in described:
            digest.update(f"\n{name.lower()}: {value}".encode())
        tag = '"%s"' % digest.hexdigest()[:20]
        if req.headers.get("If-None-Match", "").strip() == tag:
            with self._lock:
                self.not_modified += 1
            return _Answer(304, b"", [("ETag", tag)] + described)
        return _Answer(answer.status, answer.body, answer.headers + [("ETag", tag)], answer.reason)

    def _enter(self):
        with self._lock:
            self.in_flight += 1
            self.max_in_flight = max(self.max_in_flight, self.in_flight)

    def _leave(self):
        with self._lock:
            self.in_flight -= 1

    # Recording.
    @property
    def requests(self):
        with self._lock:
            return list(self._requests)

    @property
    def connections(self):
        with self._lock:
            return self._connections

    def requests_to(self, path_prefix):
        return [r for r in self.requests if r.path.startswith(path_prefix)]

    def clear_requests(self):
        with self._lock:
            self._requests.clear()

    def wait_for(self, path_prefix, n=1, timeout=10):
        """Waits until n requests to path_prefix arrived; returns them (fewer after the timeout)."""
        deadline = time.monotonic() + timeout
        while len(self.requests_to(path_prefix)) < n and time.monotonic() < deadline:
            time.sleep(0.02)
        return self.requests_to(path_prefix)

    def _record(self, req):
        with self._lock:
            self._requests.append(req)

    def _opened(self, sock):
        with self._lock:
            self._connections += 1
            self._open.add(sock)
            return self._connections

    def _closed(self, sock):
        with self._lock:
            self._open.discard(sock)

    # Authorization server.
    def _authorize(self, req):
        q = {k: v[0] for k, v in (req.form if req.method == "POST" else req.query).items()}
        if not q.get("redirect_uri"):
            return 400, {"error": "invalid_request"}, None
        if q.get("response_type") != "code" and q.get("type") != "web_server":
            return 400, {"error": "unsupported_response_type"}, None
        if self.approve_page and req.method != "POST":
            return 200, self._approve_page(q).encode(), {"Content-Type": "text/html; charset=utf-8"}
        sep = "&" if "?" in q["redirect_uri"] else "?"
        back = urllib.parse.urlencode({"code": self.auth_code, "state": q.get("state", "")})
        return 302, b"", {"Location": q["redirect_uri"] + sep + back}

    def _approve_page(self, q):
        """The page a person sees at Basecamp before granting access; its button sends the
        authorization request back as a form."""
        fields = "".join(f'<input type="hidden" name="{html.escape(k)}" value="{html.escape(v)}">'
                         for k, v in sorted(q.items()))
        return ("<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>Authorize access</title></head>"
                f"<body><h1>{html.escape(self.account_name)}</h1>"
                "<p>An app wants to read your Basecamp account.</p>"
                f'<form method="post" action="/authorization/new">{fields}'
                "<button type=\"submit\" name=\"approve\" value=\"yes\">Yes, I'll allow access</button>"
                "</form></body></html>")

    _GRANTS = {"authorization_code": "code", "web_server": "code", "refresh_token": "refresh", "refresh": "refresh"}

    def _token(self, req):
        form = {k: v[0] for k, v in req.form.items()}
        kind = self._GRANTS.get(form.get("grant_type") or form.get("type"))
        if req.method != "POST" or kind is None:
            return 400, {"error": "unsupported_grant_type"}, None
        if not form.get("code" if kind == "code" else "refresh_token"):
            return 400, {"error": "invalid_grant"}, None
        with self._lock:
            self._tokens += 1
            access = f"fake-access-{self._tokens}"
            self._issued.add(access)
        answer = {"access_token": access, "expires_in": self.expires_in}
        if kind == "code":
            answer["refresh_token"] = f"fake-refresh-{self._tokens}"
        return 200, answer, None

    def _authorization_doc(self, req):
        expires = time.strftime("%Y-%m-%dT%H:%M:%SZ", time.gmtime(time.time() + self.expires_in))
        listed = self.accounts if self.accounts is not None else [
            {"product": "bc3", "id": self.account_id, "name": self.account_name}]
        accounts = [{"href": f"{self.origin}/{a['id']}", "app_href": f"{self.origin}/{a['id']}", **a}
                    for a in listed]
        return 200, {
            "expires_at": expires,
            "identity": {"id": 9001, "first_name": "Dana", "last_name": "Reyes",
                         "email_address": "dana@example.com"},
            "accounts": accounts,
        }, None

    # Fixtures.
    def next_id(self):
        with self._lock:
            self._next += 1
            return 1000 + self._next

    def add_project(self, account, fixture, page_size=None):
        """Registers a project from fixture (see fake_accounts.build_project) and lists it in
        /ACCOUNT/projects.json. Returns the project document."""
        import fake_accounts
        return fake_accounts.build_project(self, account, fixture, page_size)

    def list_project(self, account, project, page_size=None):
        """Lists a project in /ACCOUNT/projects.json, which answers `status=archived` or `trashed`
        with the projects of that status and every other query with the active ones."""
        with self._lock:
            projects = self._projects.setdefault(account, [])
            projects[:] = [p for p in projects if p["id"] != project["id"]] + [project]

        def answer(req):
            wanted = req.query.get("status", ["active"])[0]
            wanted = wanted if wanted in ("archived", "trashed") else "active"
            with self._lock:
                listed = [p for p in self._projects.get(account, []) if p.get("status", "active") == wanted]
            pages = paginate(listed, page_size) if page_size else geared(listed)
            return page_answer(self, req, pages)
        self._set(f"/{account}/projects.json", _RawRoute(answer))

    def add_recordings(self, account, docs):
        """Makes docs (each with "type" and "bucket") answer /ACCOUNT/projects/recordings.json,
        which filters by `type` (required) and `bucket`, sorts by `sort` (created_at or
        updated_at) in `direction` (desc unless asc), and pages as Basecamp does."""
        with self._lock:
            known = self._recordings.setdefault(account, [])
            ids = {d["id"] for d in docs}
            known[:] = [d for d in known if d["id"] not in ids] + list(docs)

        def answer(req):
            q = {k: v[0] for k, v in req.query.items()}
            if not q.get("type"):
                return _normalise(400, {"error": "type is required"})
            buckets = {int(b) for b in q.get("bucket", "").split(",") if b.strip().isdigit()}
            with self._lock:
                found = [d for d in self._recordings.get(account, []) if d["type"] == q["type"]
                         and (not buckets or d["bucket"]["id"] in buckets)]
            key = q.get("sort", "created_at")
            key = key if key in ("created_at", "updated_at") else "created_at"
            found.sort(key=lambda d: (d.get(key) or "", d["id"]), reverse=q.get("direction") != "asc")
            return page_answer(self, req, geared(found))
        self._set(f"/{account}/projects/recordings.json", _RawRoute(answer))


class _RawRoute:
    """A route whose function returns an _Answer itself."""

    def __init__(self, fn):
        self.fn = fn


def paginate(items, page_size):
    return [items[i:i + page_size] for i in range(0, len(items), page_size)] or [[]]


GEARS = (15, 30, 50)


def geared(items):
    """Pages as Basecamp cuts them: 15, 30, 50, then 100 items each."""
    pages, at, n = [], 0, 0
    while at < len(items):
        size = GEARS[n] if n < len(GEARS) else 100
        pages.append(items[at:at + size])
        at, n = at + size, n + 1
    return pages or [[]]


def page_answer(fb, req, pages, total=None, headers=None):
    """The answer for `req` from a collection cut into `pages`, as Basecamp pages it: `page` in the
    query, X-Total-Count (unless total is False), Link to the next page with the other query
    parameters kept. A page beyond the last answers []."""
    params = [p for p in urllib.parse.urlsplit(req.target).query.split("&") if p]
    page = 1
    for p in params:
        if p.startswith("page="):
            page = int(p[5:]) if p[5:].isdigit() and int(p[5:]) > 0 else 1
    out = [("Content-Type", _JSON)]
    if total is not False:
        out.append(("X-Total-Count", str(sum(len(p) for p in pages) if total is None else total)))
    out += list((headers or {}).items())
    if page > len(pages):
        return _Answer(200, b"[]", out)
    if page < len(pages):
        rest = [p for p in params if not p.startswith("page=")] + [f"page={page + 1}"]
        out.append(("Link", f'<{fb.origin}{req.path}?{"&".join(rest)}>; rel="next"'))
    return _Answer(200, encode_json(pages[page - 1]), out)


def stamp(hours_ago=0.0):
    """A local date-time with milliseconds and offset, like 2024-05-02T09:15:00.000-05:00."""
    moment = datetime.now().astimezone() - timedelta(hours=hours_ago)
    return moment.isoformat(timespec="milliseconds")


def day(offset):
    """Today's local date moved by offset days, as YYYY-MM-DD."""
    return (date.today() + timedelta(days=offset)).isoformat()


def add_sample(fb, account=5550001):
    """The sample account of the demo (see fake_accounts.py)."""
    import fake_accounts
    fake_accounts.add_sample(fb, account)


def main(argv=None):
    parser = argparse.ArgumentParser(description="A fake Basecamp on 127.0.0.1.")
    parser.add_argument("--port", type=int, default=0)
    parser.add_argument("--sample", action="store_true", help="serve a sample account")
    parser.add_argument("--no-auth", action="store_true", help="do not require a Bearer token")
    parser.add_argument("--approve-page", action="store_true",
                        help="show an approve button at /authorization/new instead of redirecting at once")
    args = parser.parse_args(argv)
    fb = FakeBasecamp(port=args.port, require_auth=not args.no_auth, verbose=True)
    fb.approve_page = args.approve_page
    if args.sample:
        add_sample(fb)
    print(fb.origin, flush=True)
    fb.start()
    try:
        threading.Event().wait()
    except KeyboardInterrupt:
        pass
    finally:
        fb.stop()


if __name__ == "__main__":
    main()
