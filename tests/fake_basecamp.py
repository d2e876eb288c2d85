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

Fixtures: fb.add_project(account, fixture, page_size=15) registers a project with its dock, to-do
set, to-do lists, to-dos, message board, messages and events, and lists it in
/ACCOUNT/projects.json; see its docstring. OMIT as a field value removes that field.
stamp(hours_ago) gives a local RFC 3339 date-time with offset, day(offset) a YYYY-MM-DD date
relative to today, add_sample(fb) the sample account of the standalone mode.

Standalone: python3 fake_basecamp.py [--port N] [--sample] [--no-auth] [--approve-page]; prints its origin as the
first line of stdout, then serves until killed.
"""

import argparse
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
    def __init__(self, pages, headers):
        self.bodies = [encode_json(p) for p in pages] or [b"[]"]
        self.total = str(sum(len(p) for p in pages))
        self.headers = list((headers or {}).items())

    def answer(self, fb, req):
        params = [p for p in urllib.parse.urlsplit(req.target).query.split("&") if p]
        page = 1
        for p in params:
            if p.startswith("page="):
                page = int(p[5:]) if p[5:].isdigit() and int(p[5:]) > 0 else 1
        headers = [("Content-Type", _JSON), ("X-Total-Count", self.total)] + self.headers
        if page > len(self.bodies):
            return _Answer(200, b"[]", headers)
        if page < len(self.bodies):
            rest = [p for p in params if not p.startswith("page=")] + [f"page={page + 1}"]
            headers.append(("Link", f'<{fb.origin}{req.path}?{"&".join(rest)}>; rel="next"'))
        return _Answer(200, self.bodies[page - 1], headers)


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
        req = Request(self.command, self.path, self.headers, self._read_body(), self.conn_id)
        fb = self.fb
        fb._record(req)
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
        answer = fb._answer_for(req)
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
        self._lock = threading.Lock()
        self._stopping = threading.Event()
        self._routes, self._faults, self._requests = {}, {}, []
        self._projects, self._issued, self._open = {}, set(), set()
        self._connections = self._next = self._tokens = 0
        self._rate, self._admitted, self.refused, self.latency = None, [], 0, 0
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

    def set_pages(self, path, pages, headers=None):
        self._set(path, _Pages(pages, headers))

    def set_generated_pages(self, path, pages, per_page, make):
        self.set_pages(path, [[make(p * per_page + i) for i in range(per_page)] for p in range(pages)])

    def set_handler(self, path, fn):
        self._set(path, fn)

    def _set(self, path, route):
        with self._lock:
            self._routes[path.split("?", 1)[0]] = route

    def _answer_for(self, req):
        with self._lock:
            route = self._routes.get(req.path)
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

    def add_project(self, account, fixture, page_size=15):
        """Registers a project from fixture, a dict whose keys override the project's fields, except:
        todolists: [{name, todos: [{content, due_on, completed, assignees: [names or dicts]}]}];
        messages: [{subject, creator, created_at}]; events: [{summary, creator, created_at,
        app_url, recording}]; todoset / message_board: False to leave the item out of the dock,
        or a dict overriding the dock item (e.g. {"enabled": False} or {"url": ""});
        todoset_doc / message_board_doc: dicts overriding those documents (e.g.
        {"todolists_url": OMIT}); dock: an explicit dock list. Every nested fixture overrides
        fields the same way; ids are assigned when missing. Collections are split into pages
        of page_size. Returns the project document."""
        return _build_project(self, account, fixture, page_size)

    def _list_project(self, account, project, page_size):
        with self._lock:
            projects = self._projects.setdefault(account, [])
            projects[:] = [p for p in projects if p["id"] != project["id"]] + [project]
            listed = list(projects)
        self.set_pages(f"/{account}/projects.json", paginate(listed, page_size))


def paginate(items, page_size):
    return [items[i:i + page_size] for i in range(0, len(items), page_size)] or [[]]


# Fixture building: documents shaped as Basecamp sends them, urls pointing at this fake.

def _merge(base, overrides):
    for key, value in overrides.items():
        if value is OMIT:
            base.pop(key, None)
        else:
            base[key] = value
    return base


def stamp(hours_ago=0.0):
    """A local date-time with milliseconds and offset, like 2024-05-02T09:15:00.000-05:00."""
    moment = datetime.now().astimezone() - timedelta(hours=hours_ago)
    return moment.isoformat(timespec="milliseconds")


def day(offset):
    """Today's local date moved by offset days, as YYYY-MM-DD."""
    return (date.today() + timedelta(days=offset)).isoformat()


def _person(fb, who):
    if isinstance(who, dict):
        return who
    email = who.lower().replace(" ", ".") + "@example.com"
    return {"id": fb.next_id(), "name": who, "email_address": email}


def _dock_item(fb, name, title, base, app, kind, over):
    over = over if isinstance(over, dict) else {}
    item_id = over.get("id") or fb.next_id()
    return _merge({"id": item_id, "title": title, "name": name, "enabled": True,
                   "url": f"{base}/{kind}/{item_id}.json", "app_url": f"{app}/{kind}/{item_id}"}, over)


def _build_project(fb, account, fixture, page_size):
    fixture = dict(fixture)
    pid = fixture.pop("id") if "id" in fixture else fb.next_id()
    lists, messages = fixture.pop("todolists", []), fixture.pop("messages", [])
    events, dock = fixture.pop("events", []), fixture.pop("dock", None)
    todoset, board = fixture.pop("todoset", True), fixture.pop("message_board", True)
    todoset_doc, board_doc = fixture.pop("todoset_doc", {}), fixture.pop("message_board_doc", {})
    name = fixture.get("name", f"Project {pid}")
    base, app = f"{fb.origin}/{account}/buckets/{pid}", f"{fb.origin}/app/{account}/buckets/{pid}"
    bucket = {"id": pid, "name": name, "type": "Project"}
    ts = _dock_item(fb, "todoset", "To-dos", base, app, "todosets", todoset)
    mb = _dock_item(fb, "message_board", "Message Board", base, app, "message_boards", board)
    items = [i for i, keep in ((mb, board), (ts, todoset)) if keep is not False]
    items += [_dock_item(fb, "vault", "Docs & Files", base, app, "vaults", {}),
              _dock_item(fb, "schedule", "Schedule", base, app, "schedules", {"enabled": False})]
    project = _merge({"id": pid, "status": "active", "created_at": stamp(2000), "updated_at": stamp(1),
                      "name": name, "description": "", "purpose": "topic",
                      "url": f"{fb.origin}/{account}/projects/{pid}.json",
                      "app_url": f"{fb.origin}/app/{account}/projects/{pid}",
                      "dock": items if dock is None else dock}, fixture)
    fb.set_json(f"/{account}/projects/{pid}.json", project)

    lists_path = f"/{account}/buckets/{pid}/todosets/{ts['id']}/todolists.json"
    fb.set_json(f"/{account}/buckets/{pid}/todosets/{ts['id']}.json", _merge(
        {"id": ts["id"], "status": "active", "title": "To-dos", "type": "Todoset", "name": "todoset",
         "url": ts["url"], "app_url": ts["app_url"], "bucket": bucket, "todolists_count": len(lists),
         "todolists_url": fb.origin + lists_path}, todoset_doc))
    docs = [_build_list(fb, account, pid, bucket, app, ls, page_size) for ls in lists]
    fb.set_pages(lists_path, paginate(docs, page_size))

    messages_path = f"/{account}/buckets/{pid}/message_boards/{mb['id']}/messages.json"
    fb.set_json(f"/{account}/buckets/{pid}/message_boards/{mb['id']}.json", _merge(
        {"id": mb["id"], "status": "active", "title": "Message Board", "type": "Message::Board",
         "url": mb["url"], "app_url": mb["app_url"], "bucket": bucket,
         "messages_count": len(messages), "messages_url": fb.origin + messages_path}, board_doc))
    docs = [_build_recording(fb, bucket, app, "messages", "Message", i, m) for i, m in enumerate(messages)]
    fb.set_pages(messages_path, paginate(docs, page_size))

    docs = [_build_event(fb, bucket, app, i, e) for i, e in enumerate(events)]
    fb.set_pages(f"/{account}/projects/{pid}/events.json", paginate(docs, page_size))
    fb._list_project(account, project, page_size)
    return project


def _build_list(fb, account, pid, bucket, app, fixture, page_size):
    fixture = dict(fixture)
    lid = fixture.pop("id") if "id" in fixture else fb.next_id()
    todos = fixture.pop("todos", [])
    name = fixture.get("name", f"List {lid}")
    todos_path = f"/{account}/buckets/{pid}/todolists/{lid}/todos.json"
    # The list's url is where its to-dos are read from.
    doc = _merge({"id": lid, "status": "active", "created_at": stamp(900), "updated_at": stamp(2),
                  "title": name, "name": name, "type": "Todolist", "description": "", "completed": False,
                  "url": fb.origin + todos_path, "todos_url": fb.origin + todos_path,
                  "app_url": f"{app}/todolists/{lid}", "bucket": bucket}, fixture)
    parent = {"id": lid, "title": name, "type": "Todolist", "url": doc["url"], "app_url": doc["app_url"]}
    docs = []
    for t in todos:
        t = dict(t)
        tid = t.pop("id") if "id" in t else fb.next_id()
        t["assignees"] = [_person(fb, a) for a in t.get("assignees", [])]
        t["creator"] = _person(fb, t.get("creator", "Dana Reyes"))
        content = t.get("content", f"To-do {tid}")
        docs.append(_merge({"id": tid, "status": "active", "created_at": stamp(300), "updated_at": stamp(3),
                            "title": content, "type": "Todo", "url": f"{fb.origin}/{account}/buckets/{pid}/todos/{tid}.json",
                            "app_url": f"{app}/todos/{tid}", "bucket": bucket, "parent": parent,
                            "description": "", "completed": False, "content": content,
                            "starts_on": None, "due_on": None}, t))
    fb.set_pages(todos_path, paginate(docs, page_size))
    return doc


def _build_recording(fb, bucket, app, kind, type_, index, fixture):
    fixture = dict(fixture)
    rid = fixture.pop("id") if "id" in fixture else fb.next_id()
    fixture["creator"] = _person(fb, fixture.get("creator", "Dana Reyes"))
    subject = fixture.get("subject", f"Post {rid}")
    return _merge({"id": rid, "status": "active", "created_at": stamp(index + 1), "updated_at": stamp(index + 1),
                   "title": subject, "type": type_, "app_url": f"{app}/{kind}/{rid}", "bucket": bucket,
                   "subject": subject, "content": f"<div>{subject}</div>"}, fixture)


def _build_event(fb, bucket, app, index, fixture):
    fixture = dict(fixture)
    eid = fixture.pop("id") if "id" in fixture else fb.next_id()
    fixture["creator"] = _person(fb, fixture.get("creator", "Dana Reyes"))
    recording = fixture.get("recording", f"Recording {eid}")
    if not isinstance(recording, dict):
        recording = {"id": fb.next_id(), "title": recording, "type": "Todo"}
        recording["app_url"] = f"{app}/todos/{recording['id']}"
    fixture["recording"] = recording
    return _merge({"id": eid, "recording_id": recording.get("id"), "action": "created", "details": {},
                   "created_at": stamp(index + 1), "summary": f"created {recording['title']}",
                   "app_url": recording.get("app_url"), "bucket": bucket}, fixture)


def add_sample(fb, account=5550001):
    """A realistic account: four projects, to-do dates relative to today, recent activity."""
    fb.account_id, fb.account_name = account, "Northwind Studio"
    maya, omar, lena = "Maya Chen", "Omar Haddad", "Lena Novak"
    fb.add_project(account, {
        "name": "Harbor Launch", "description": "<div>Spring product launch</div>",
        "todolists": [
            {"name": "Launch checklist", "todos": [
                {"content": "Finalize press kit", "due_on": day(-3), "assignees": [maya]},
                {"content": "Book the venue", "due_on": day(-1), "assignees": [maya, omar]},
                {"content": "Send invitations", "due_on": day(0), "assignees": [lena]},
                {"content": "Print <strong>banners</strong> &amp; flyers", "due_on": day(5)},
                {"content": "Brainstorm slogans", "assignees": [omar]},
                {"content": "Order coffee", "due_on": day(-2), "completed": True, "assignees": [lena]}]},
            {"name": "Follow-up", "todos": [
                {"content": "Collect feedback", "due_on": day(14), "assignees": [maya]},
                {"content": "Write the retrospective"}]}],
        "messages": [
            {"subject": "Venue shortlist", "creator": omar, "created_at": stamp(30)},
            {"subject": "Kick-off notes", "creator": maya, "created_at": stamp(120),
             "content": "<div>Thanks all &mdash; notes inside.</div>"},
            {"subject": "Launch date confirmed", "creator": lena, "created_at": stamp(8)}],
        "events": [
            {"summary": "completed <strong>Order coffee</strong>", "creator": lena, "created_at": stamp(2),
             "action": "completed"},
            {"summary": "", "recording": "Venue shortlist", "creator": omar, "created_at": stamp(30)},
            {"summary": "changed the due date of Book the venue", "creator": maya, "created_at": stamp(50),
             "app_url": OMIT},
            {"summary": "joined the project", "creator": omar, "created_at": stamp(70), "app_url": None},
            {"summary": "created Launch checklist", "creator": maya, "created_at": stamp(140)}],
    })
    fb.add_project(account, {
        "name": "Website Refresh",
        "todolists": [{"name": "Design", "todos": [
            {"content": "Pick a colour palette", "due_on": day(-6), "assignees": [lena]},
            {"content": "New logo <em>drafts</em>", "due_on": day(2), "assignees": [lena, maya]},
            {"content": "Audit old pages", "due_on": day(9)}]}],
        "messages": [{"subject": "Design review on Thursday", "creator": lena, "created_at": stamp(20)}],
        "events": [{"summary": "added New logo drafts", "creator": lena, "created_at": stamp(5)}],
    })
    fb.add_project(account, {
        "name": "Office Move 2023", "status": "archived",
        "todolists": [{"name": "Move", "todos": [
            {"content": "Pack the studio", "due_on": "2023-09-01", "completed": True, "assignees": [omar]}]}],
        "messages": [{"subject": "We moved!", "creator": omar, "created_at": "2023-09-04T10:00:00.000+02:00"}],
    })
    fb.add_project(account, {"name": "Quarterly Planning", "todoset": {"enabled": False},
                             "message_board": False, "events": []})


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
