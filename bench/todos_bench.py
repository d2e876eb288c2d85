#!/usr/bin/env python3
"""basecamp_get_open_todos end to end over 10,000 to-dos: the server binary against the fake
Basecamp (tests/fake_basecamp.py, in this process) on 127.0.0.1.

The project has 10 to-do lists of 10 pages of 100 to-dos each; every page is encoded once when it
is registered, so the fake only copies bytes. Each measured call is one POST /mcp tools/call
(limit 200) on a kept-alive connection; around it we read the server process's CPU time:
  - the summed schedstat run time of its live threads (ns; the connection's thread stays alive
    because the connection is kept), the figure we report, and
  - utime+stime from /proc/PID/stat (whole process, 10 ms clock ticks), as a cross-check.
Targets: under 2 µs of the server's CPU per to-do, and under 50 ms for the whole report.

    bench/todos_bench.py [--runs 7] [--lists 10] [--pages 10] [--per-page 100] [--perf FILE]
The server's request log goes to a file in a temporary directory (its path is printed).
"""

import argparse
import http.client
import json
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(os.path.dirname(HERE), "tests"))
import benchlib  # noqa: E402
from fake_basecamp import FakeBasecamp, day  # noqa: E402

ACCOUNT = 5550001
KEY = "bench-key"
PEOPLE = ["Maya Chen", "Omar Haddad", "Lena Novak", "Dana Reyes", "Kofi Mensah"]


def todo_spec(n):
    fixture = {"content": f"Finalize <strong>press kit</strong> &amp; notes, item {n}",
            "assignees": [PEOPLE[n % 5]] + ([PEOPLE[(n + 2) % 5]] if n % 3 == 0 else []),
            "description": "<div>Check the logo &amp; the quotes before sending.</div>",
            "completed": n % 10 == 0}
    if n % 4:
        fixture["due_on"] = day(n % 60 - 20)
    return fixture


def build(fb, lists, pages, per_page):
    per_list = pages * per_page
    fixture = {"name": "Harbor Launch",
            "todolists": [{"name": f"List {k}", "todos": [todo_spec(k * per_list + i) for i in range(per_list)]}
                          for k in range(lists)]}
    return fb.add_project(ACCOUNT, fixture, page_size=per_page)


def call(conn, project_id, limit):
    body = benchlib.rpc_body("tools/call", {"name": "basecamp_get_open_todos",
                                            "arguments": {"project_id": project_id, "limit": limit}})
    status, _, reply = benchlib.post(conn, body, KEY)
    if status != 200:
        raise RuntimeError(f"HTTP {status}: {reply[:300]!r}")
    doc = json.loads(reply)
    result = doc.get("result") or {}
    if result.get("isError") or "error" in doc:
        raise RuntimeError(f"tool failed: {reply[:500]!r}")
    return result["content"][0]["text"], len(reply)


def main():
    parser = argparse.ArgumentParser(description="basecamp_get_open_todos over 10,000 to-dos")
    parser.add_argument("--runs", type=int, default=7)
    parser.add_argument("--lists", type=int, default=10)
    parser.add_argument("--pages", type=int, default=10)
    parser.add_argument("--per-page", type=int, default=100)
    parser.add_argument("--limit", type=int, default=200)
    parser.add_argument("--keep", action="store_true", help="keep the temporary directory")
    parser.add_argument("--perf", metavar="FILE", help="record the server with `perf record -g` during the runs")
    args = parser.parse_args()
    total = args.lists * args.pages * args.per_page

    work = tempfile.mkdtemp(prefix="quillmere-todos.")
    started = time.monotonic()
    with FakeBasecamp(account_id=ACCOUNT) as fb:
        project = build(fb, args.lists, args.pages, args.per_page)
        todos_routes = [r for p, r in fb._routes.items() if p.endswith("/todos.json")]
        page_bytes = statistics.median(len(b) for r in todos_routes for b in r.bodies)
        print(f"fake: {fb.origin}; project {project['id']}: {args.lists} lists x {args.pages} pages x "
              f"{args.per_page} to-dos = {total} to-dos; median page {page_bytes / 1024:.0f} KiB "
              f"(built in {time.monotonic() - started:.1f} s)")

        port = benchlib.free_ports(1)[0]
        benchlib.write_token(os.path.join(work, "token.json"), ACCOUNT)
        srv = benchlib.Server(work, port, env={"MCP_API_KEY": KEY, "BASECAMP_API_ORIGIN": fb.origin,
                                               "BASECAMP_AUTH_ORIGIN": fb.origin,
                                               # The fake has no rate limit; pacing 103 requests
                                               # to 50 per 10 s would only add 20 s of waiting.
                                               "BASECAMP_RATE_LIMIT": "0"})
        srv.start()
        try:
            conn = http.client.HTTPConnection("127.0.0.1", port, timeout=60)
            benchlib.post(conn, benchlib.rpc_body("ping"), KEY)
            text, size = call(conn, project["id"], args.limit)  # warm-up: outbound connection, caches
            first = text.splitlines()[0]
            print(f"reply: {size} bytes; first line: {first!r}; {text.count(chr(10) + '- ')} entries")
            fb.clear_requests()
            call(conn, project["id"], args.limit)
            requests = len(fb.requests)
            print(f"outbound requests per call: {requests}; fake connections so far: {fb.connections}")

            perf = None
            if args.perf:
                perf = subprocess.Popen(["perf", "record", "--call-graph", os.environ.get("PERF_CALLGRAPH", "fp"), "-F", "4000", "-o", args.perf, "-p", str(srv.pid)],
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
                time.sleep(1)
            walls, cpus, ticks = [], [], []
            split0 = benchlib.proc_cpu_split(srv.pid)
            for _ in range(args.runs):
                t0, n0, w0 = benchlib.proc_cpu_ticks(srv.pid), benchlib.proc_thread_ns(srv.pid), time.perf_counter()
                call(conn, project["id"], args.limit)
                w1, n1, t1 = time.perf_counter(), benchlib.proc_thread_ns(srv.pid), benchlib.proc_cpu_ticks(srv.pid)
                walls.append(w1 - w0)
                cpus.append((n1 - n0) / 1e9)
                ticks.append((t1 - t0) / benchlib.CLK_TCK)
            split1 = benchlib.proc_cpu_split(srv.pid)
            conn.close()
            if perf:
                perf.send_signal(2)
                perf.wait(30)
                print(f"perf data of the server during the runs: {args.perf}")
            rss, hwm = benchlib.proc_status(srv.pid, "VmRSS"), benchlib.proc_status(srv.pid, "VmHWM")
        finally:
            srv.stop()

    med = statistics.median
    cpu, wall, tick = med(cpus), med(walls), med(ticks)
    per_todo_us = cpu * 1e6 / total
    print(f"\n{args.runs} calls of basecamp_get_open_todos (limit {args.limit}) over {total} to-dos:")
    print(f"  wall time end to end   median {wall * 1e3:7.1f} ms   (min {min(walls) * 1e3:.1f}, max {max(walls) * 1e3:.1f})")
    print(f"  server CPU (schedstat) median {cpu * 1e3:7.1f} ms   (min {min(cpus) * 1e3:.1f}, max {max(cpus) * 1e3:.1f})"
          f"   target < 50 ms: {'PASS' if cpu < 0.050 else 'FAIL'}")
    print(f"  server CPU (utime+stime, {1000 // benchlib.CLK_TCK} ms ticks) median {tick * 1e3:.0f} ms "
          f"(runs: {', '.join(f'{t * 1e3:.0f}' for t in ticks)})")
    print(f"  server CPU per to-do   {per_todo_us:.2f} µs   target < 2 µs: {'PASS' if per_todo_us < 2 else 'FAIL'}")
    print(f"  server CPU per page    {cpu * 1e6 / (args.lists * args.pages):.0f} µs")
    # Summed over all runs, the 10 ms ticks are fine enough to tell our own code from the kernel's
    # work for the loopback requests.
    user, system = ((b - a) / benchlib.CLK_TCK for a, b in zip(split0, split1))
    per_run = 1e6 / (args.runs * total)
    print(f"  of which user space    {user * per_run:.2f} µs per to-do, kernel {system * per_run:.2f} µs "
          f"(utime and stime summed over the {args.runs} runs)")
    print(f"  server VmRSS {rss / 1024:.1f} MiB, VmHWM {hwm / 1024:.1f} MiB after the calls")
    print(f"  server request log: {srv.log_path}" + ("" if args.keep else " (removed; --keep keeps it)"))
    if not args.keep:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
