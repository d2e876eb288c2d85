#!/usr/bin/env python3
"""A soak: mixed MCP traffic for a long while, watching the server's memory (a benchmark, never
run as a test).

32 kept-alive connections (threads) send, in turn, tools/list, ping and tools/call (listing
projects, finding one by name, its open to-dos) to the server, which reads the sample account of
the fake Basecamp (tests/fake_basecamp.py in a process of its own) with pacing off
(BASECAMP_RATE_LIMIT=0). Every minute it prints the requests and errors of that minute and the
server's resident memory (VmRSS) and private dirty memory (Private_Dirty of
/proc/PID/smaps_rollup). At the end: the growth of both from the end of minute 2 to the end, the
figure to quote (the first two minutes are warm-up: thread stacks, allocator arenas, caches).

    bench/soak.py [--minutes 10] [--connections 32] [--interval 60]

An error is a failed connection, a status other than 200, a JSON-RPC error or a tool result
marked isError. Everything runs on 127.0.0.1 and stops after --minutes.
"""

import argparse
import http.client
import json
import os
import shutil
import subprocess
import sys
import tempfile
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from benchlib import Server, free_ports, rpc_body, write_token  # noqa: E402

FAKE = os.path.join(os.path.dirname(HERE), "tests", "fake_basecamp.py")
ACCOUNT = 5550001


def private_dirty_kib(pid):
    with open(f"/proc/{pid}/smaps_rollup") as f:
        for line in f:
            if line.startswith("Private_Dirty:"):
                return int(line.split()[1])
    raise KeyError("Private_Dirty")


def rss_kib(pid):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    raise KeyError("VmRSS")


def start_fake(workdir):
    """The fake Basecamp with the sample account, in its own process; returns (process, origin)."""
    out = os.path.join(workdir, "fake.out")
    proc = subprocess.Popen([sys.executable, FAKE, "--sample", "--no-auth"], stdout=open(out, "wb"),
                            stderr=subprocess.DEVNULL, stdin=subprocess.DEVNULL)
    deadline = time.monotonic() + 10
    while time.monotonic() < deadline:
        with open(out) as f:
            first = f.readline()
        if first.endswith("\n"):
            return proc, first.strip()
        time.sleep(0.05)
    proc.kill()
    raise RuntimeError("the fake Basecamp did not start")


def first_project_id(origin):
    host, port = origin.removeprefix("http://").split(":")
    conn = http.client.HTTPConnection(host, int(port), timeout=10)
    conn.request("GET", f"/{ACCOUNT}/projects.json")
    projects = json.loads(conn.getresponse().read())
    conn.close()
    return projects[0]["id"]


def request_mix(project_id):
    call = lambda name, args: rpc_body("tools/call", {"name": name, "arguments": args})  # noqa: E731
    return [("tools/list", rpc_body("tools/list")), ("ping", rpc_body("ping")),
            ("tools/list", rpc_body("tools/list")), ("ping", rpc_body("ping")),
            ("tools/call", call("basecamp_list_projects", {})),
            ("tools/call", call("basecamp_find_project", {"query": "harbor"})),
            ("tools/call", call("basecamp_get_open_todos", {"project_id": project_id}))]


class Tally:
    def __init__(self):
        self.lock = threading.Lock()
        self.counts, self.errors, self.samples = {}, {}, []

    def add(self, kind, error):
        with self.lock:
            self.counts[kind] = self.counts.get(kind, 0) + 1
            if error:
                self.errors[error] = self.errors.get(error, 0) + 1

    def take(self):
        with self.lock:
            counts, errors = self.counts, self.errors
            self.counts, self.errors = {}, {}
        return counts, errors


def failure(status, body):
    if status != 200:
        return f"status {status}"
    doc = json.loads(body)
    if "error" in doc:
        return "JSON-RPC error " + str(doc["error"].get("message"))
    if doc.get("result", {}).get("isError"):
        return "tool error: " + doc["result"]["content"][0]["text"][:80]
    return None


def client(port, mix, offset, until, tally):
    conn, i = None, offset
    headers = {"Content-Type": "application/json"}
    while time.monotonic() < until:
        kind, body = mix[i % len(mix)]
        i += 1
        try:
            conn = conn or http.client.HTTPConnection("127.0.0.1", port, timeout=30)
            conn.request("POST", "/mcp", body=body, headers=headers)
            r = conn.getresponse()
            tally.add(kind, failure(r.status, r.read()))
        except (OSError, http.client.HTTPException, ValueError) as e:
            tally.add(kind, type(e).__name__)
            if conn:
                conn.close()
            conn = None
    if conn:
        conn.close()


def report(minute, pid, tally, seconds):
    counts, errors = tally.take()
    rss, dirty = rss_kib(pid), private_dirty_kib(pid)
    total = sum(counts.values())
    mix = " ".join(f"{k}={v}" for k, v in sorted(counts.items()))
    print(f"minute {minute:>3}: {total / seconds:7.0f} req/s ({mix}); errors {sum(errors.values())}"
          f"{' ' + str(errors) if errors else ''}; "
          f"VmRSS {rss / 1024:.1f} MiB, Private_Dirty {dirty / 1024:.1f} MiB",
          flush=True)
    return rss, dirty, sum(errors.values())


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--minutes", type=float, default=10)
    ap.add_argument("--connections", type=int, default=32)
    ap.add_argument("--interval", type=float, default=60, help="seconds between reports (a 'minute')")
    args = ap.parse_args()

    workdir = tempfile.mkdtemp(prefix="quillmere-soak-")
    fake = srv = None
    try:
        fake, origin = start_fake(workdir)
        write_token(os.path.join(workdir, "token.json"), ACCOUNT)
        port, = free_ports(1)
        srv = Server(workdir, port, env={"BASECAMP_API_ORIGIN": origin, "BASECAMP_AUTH_ORIGIN": origin,
                                         "BASECAMP_RATE_LIMIT": "0"}).start()
        mix = request_mix(first_project_id(origin))
        print(f"soak: {args.minutes:g} x {args.interval:g}s at {args.connections} connections, "
              f"server pid {srv.pid}, {os.cpu_count()} cores", flush=True)
        tally = Tally()
        start = time.monotonic()
        until = start + args.minutes * args.interval
        threads = [threading.Thread(target=client, args=(port, mix, k, until, tally), daemon=True)
                   for k in range(args.connections)]
        for t in threads:
            t.start()
        samples, errors, minute = [], 0, 0
        while minute < args.minutes:
            minute += 1
            time.sleep(max(0.0, start + minute * args.interval - time.monotonic()))
            rss, dirty, failed = report(minute, srv.pid, tally, args.interval)
            samples.append((rss, dirty))
            errors += failed
        for t in threads:
            t.join(35)
        if len(samples) >= 3:
            (rss2, dirty2), (rss_end, dirty_end) = samples[1], samples[-1]
            print(f"growth from minute 2 to minute {len(samples)}: VmRSS {(rss_end - rss2) / 1024:+.2f} MiB, "
                  f"Private_Dirty {(dirty_end - dirty2) / 1024:+.2f} MiB; errors {errors}")
        else:
            print(f"errors {errors} (growth needs at least 3 minutes)")
    finally:
        if srv:
            srv.stop()
        if fake:
            fake.kill()
            fake.wait()
        shutil.rmtree(workdir, ignore_errors=True)


if __name__ == "__main__":
    main()
