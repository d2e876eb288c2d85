#!/usr/bin/env python3
"""How long a tool call takes behind the front door: the server binary against the fake Basecamp
on 127.0.0.1 serving the young and the old project of the report fixture (tests/fake_accounts.py)
as Basecamp would from afar: every answer after --latency seconds (default 0.1, a round trip from
a laptop), 50 requests in any 10 s (then 429 with Retry-After), ETags on every answer.

Calls, each on a fresh server and fake unless said:
  - open to-dos, first call (young);
  - snapshot, first call (young), then the same snapshot again after 10 s (a new rate window);
  - snapshot, first call (old);
  - a burst as a model makes one, back to back in one window: find the project, its snapshot, its
    open to-dos (young).
Printed per call: wall time, requests to the API, 304 answers, 429 answers, the most requests in
flight at once, and whether the text is byte for byte the one a reference server gives (no latency,
no rate limit, no conditional cache: every read answered at once, in whatever order).

    bench/tool_latency.py [--latency 0.1] [--runs 3]

Medians over --runs runs. Never part of the tests.
"""

import argparse
import os
import statistics
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(os.path.dirname(HERE), "tests"))
from fake_accounts import old_project, young_project  # noqa: E402
from fake_basecamp import FakeBasecamp  # noqa: E402
from harness import Server  # noqa: E402

ACCOUNT = 5550001
YOUNG, OLD = 11, 12
TOKEN = {"access_token": "fake-access-0", "refresh_token": "r", "expires_at": 0, "account_id": ACCOUNT,
         "account_name": "Bench Co"}


class Setup:
    """A fake with both projects and a server connected to it."""

    def __init__(self, latency, env=None):
        self.fb = FakeBasecamp(require_auth=False).start()
        young_project(self.fb, ACCOUNT, "Young Project", pid=YOUNG)
        old_project(self.fb, ACCOUNT, "Old Project", pid=OLD)
        if latency:
            self.fb.limit_rate(50, 10.0)
        self.fb.latency = latency
        self.srv = Server(fake=self.fb, token=TOKEN, env=env).start()

    def call(self, tool, arguments):
        """(seconds, text, requests, 304s, 429s, most in flight) of one call."""
        fb = self.fb
        fb.clear_requests()
        refused, not_modified = fb.refused, fb.not_modified
        with fb._lock:
            fb.max_in_flight = 0
        started = time.monotonic()
        text, is_error = self.srv.call_tool(tool, arguments)
        seconds = time.monotonic() - started
        if is_error:
            raise RuntimeError(f"{tool} failed: {text[:300]}")
        text = text.replace(fb.origin, "ORIGIN")  # each fake has a port of its own
        api = [r for r in fb.requests if not r.path.startswith("/authorization")]
        return seconds, text, len(api), fb.not_modified - not_modified, fb.refused - refused, fb.max_in_flight

    def close(self):
        self.srv.stop()
        self.fb.stop()


def measured(latency, steps, env=None):
    """Runs steps(setup) on a fresh fake and server; returns what it returns."""
    s = Setup(latency, env)
    try:
        return steps(s)
    finally:
        s.close()


def snapshot_twice(s, pause):
    first = s.call("basecamp_project_status", {"project_id": YOUNG})
    time.sleep(pause)  # a fresh rate window
    again = s.call("basecamp_project_status", {"project_id": YOUNG})
    return first, again


def burst(s):
    started = time.monotonic()
    parts = [s.call("basecamp_find_project", {"query": "Young"}),
             s.call("basecamp_project_status", {"project_id": YOUNG}),
             s.call("basecamp_get_open_todos", {"project_id": YOUNG})]
    return (time.monotonic() - started, "\f".join(p[1] for p in parts), sum(p[2] for p in parts),
            sum(p[3] for p in parts),
            sum(p[4] for p in parts), max(p[5] for p in parts))


def reference_texts():
    """The text of every call from a server whose reads are all answered at once, uncached."""
    calls = one_run(0, {"BASECAMP_CACHE_MIB": "0", "BASECAMP_RATE_LIMIT": "0"}, pause=0)
    return {name: row[1] for name, row in calls.items()}


def one_run(latency, env=None, pause=10.5):
    rows = {"open to-dos, first call (young)":
            measured(latency, lambda s: s.call("basecamp_get_open_todos", {"project_id": YOUNG}), env)}
    rows["snapshot, first call (young)"], rows["snapshot again after 10 s (young)"] = measured(
        latency, lambda s: snapshot_twice(s, pause), env)
    rows["snapshot, first call (old)"] = measured(
        latency, lambda s: s.call("basecamp_project_status", {"project_id": OLD}), env)
    rows["burst: find, snapshot, open to-dos (young)"] = measured(latency, burst, env)
    return rows


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--latency", type=float, default=0.1, help="seconds the fake takes per answer")
    parser.add_argument("--runs", type=int, default=3)
    args = parser.parse_args()
    reference = reference_texts()
    runs = [one_run(args.latency) for _ in range(args.runs)]
    print(f"latency {args.latency * 1000:.0f} ms per answer, 50 requests per 10 s, medians of {args.runs} runs")
    print(f"{'call':<44} {'wall s':>7} {'requests':>8} {'304s':>5} {'429s':>5} {'in flight':>9} same text")
    for name in runs[0]:
        rows = [r[name] for r in runs]
        wall = statistics.median(r[0] for r in rows)
        requests = statistics.median(r[2] for r in rows)
        same = "yes" if all(r[1] == reference[name] for r in rows) else "NO"
        print(f"{name:<44} {wall:7.2f} {requests:>8.0f} {statistics.median(r[3] for r in rows):>5.0f} "
              f"{statistics.median(r[4] for r in rows):>5.0f} {max(r[5] for r in rows):>9} {same}")


if __name__ == "__main__":
    main()
