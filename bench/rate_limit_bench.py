#!/usr/bin/env python3
"""A status snapshot of a project with 30 to-do lists, against a fake Basecamp that enforces
Basecamp's rate limit (50 requests in any 10 seconds, then 429 with Retry-After) and takes 20 ms
to answer each request, as a distant server would.

For each pacing setting of the server (BASECAMP_RATE_LIMIT), the snapshot is taken twice in a row
(the second meets the window the first filled). Printed per snapshot: wall time, API requests
sent, 429 answers received, and whether every section is complete (every list's to-dos
in each section's first 25, messages and activity present).
Target: with the default setting, no 429 and every snapshot complete.

    bench/rate_limit_bench.py [--settings default,0] [--latency 0.02] [--lists 30]
"""

import argparse
import json
import os
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(os.path.dirname(HERE), "tests"))
from fake_basecamp import FakeBasecamp, day, stamp  # noqa: E402
from harness import Server  # noqa: E402

ACCOUNT = 5550001
PROJECT = 77
TOKEN = {"access_token": "fake-access-0", "refresh_token": "r", "expires_at": 0, "account_id": ACCOUNT,
         "account_name": "Bench Co"}


def fake_account(lists, latency):
    fb = FakeBasecamp(require_auth=False).start()
    fb.add_project(ACCOUNT, {"id": PROJECT, "name": "Big", "todolists": [
        {"name": f"List {n}", "todos": [{"content": f"Task {n}a", "due_on": day(-1)}, {"content": f"Task {n}b"}]}
        for n in range(lists)],
        "messages": [{"subject": "Hello", "created_at": stamp(3)}],
        "timeline": [{"title": "created Big", "created_at": stamp(4)}]}, page_size=50)
    fb.limit_rate(50, 10.0)
    fb.latency = latency
    return fb


def snapshot(srv):
    """basecamp_project_status; waits as long as the rate limit makes it take."""
    body = json.dumps({"jsonrpc": "2.0", "id": 1, "method": "tools/call",
                       "params": {"name": "basecamp_project_status", "arguments": {"project_id": PROJECT}}})
    reply = srv.request("POST", "/mcp", body=body, headers={"Content-Type": "application/json"}, timeout=300)
    result = reply.json()["result"]
    return result["content"][0]["text"], result["isError"]


def complete(text):
    """Every list read: the open section is Task 0b-24b (undated first, in list order), the overdue
    section Task 0a-24a; a list lost to a refusal leaves a gap. Messages and activity present."""
    open_ok = all(f"- Task {n}b —" in text for n in range(25))
    overdue_ok = all(f"- Task {n}a —" in text for n in range(25))
    return open_ok and overdue_ok and "- Hello —" in text and "- created Big —" in text


def measure(setting, lists, latency):
    fb = fake_account(lists, latency)
    env = {"BASECAMP_RATE_LIMIT": None if setting == "default" else setting}
    srv = Server(fake=fb, token=TOKEN, env=env).start()
    rows = []
    try:
        for run in (1, 2):
            fb.clear_requests()
            refused_before = fb.refused
            started = time.monotonic()
            text, is_error = snapshot(srv)
            elapsed = time.monotonic() - started
            api = [r for r in fb.requests if not r.path.startswith("/authorization")]
            rows.append((setting, run, elapsed, len(api), fb.refused - refused_before,
                         not is_error and complete(text)))
    finally:
        srv.stop()
        fb.stop()
    return rows


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--settings", default="default,0", help="comma-separated BASECAMP_RATE_LIMIT values")
    parser.add_argument("--latency", type=float, default=0.02, help="seconds the fake takes per answer")
    parser.add_argument("--lists", type=int, default=30)
    args = parser.parse_args()
    print(f"{'setting':>9} {'run':>3} {'wall s':>7} {'requests':>8} {'429s':>5} complete")
    for setting in args.settings.split(","):
        for setting_, run, elapsed, requests, refused, ok in measure(setting, args.lists, args.latency):
            print(f"{setting_:>9} {run:>3} {elapsed:7.2f} {requests:>8} {refused:>5} {'yes' if ok else 'NO'}")


if __name__ == "__main__":
    main()
