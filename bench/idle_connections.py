"""Idle and slow connections against the server (a benchmark, never run as a test).

While the server holds many idle kept-alive connections (each has served one request) or
connections whose request header arrives one byte a second, one normal client measures the
latency of GET /health and of POST /mcp tools/list on its own kept-alive connection. Printed per
phase: p50/p99 of both, and the server's threads, resident memory (VmRSS) and private dirty
memory, during the phase and after its connections have been closed.

    python3 bench/idle_connections.py [--idle 2000,10000] [--slow 300] [--seconds 5]

Every count and duration is bounded; traffic goes to 127.0.0.1 only. The server's limits decide
the figures: connections are served by a fixed set of event loops (one thread per core), so an
idle or slow connection costs its socket, its session and its buffer (at most 64 KiB) but no
thread, and the thread count stays as it was; the 10 s header time-out and the 120 s idle time-out
end them.
"""

import argparse
import http.client
import os
import resource
import selectors
import socket
import subprocess
import sys
import tempfile
import time

from benchlib import BIN, ROOT, free_ports, post, rpc_body, wait_http

GET_HEALTH = b"GET /health HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"


def figures(pid):
    """(threads, VmRSS KiB, private dirty KiB) of the server."""
    values = {}
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            name, _, rest = line.partition(":")
            values[name] = rest.split()[0] if rest.split() else ""
    dirty = 0
    with open(f"/proc/{pid}/smaps_rollup") as f:
        for line in f:
            if line.startswith("Private_Dirty:"):
                dirty = int(line.split()[1])
    return int(values["Threads"]), int(values["VmRSS"]), dirty


def percentile(samples, p):
    ordered = sorted(samples)
    return ordered[min(len(ordered) - 1, int(len(ordered) * p / 100))]


def measure(port, seconds, tick=None):
    """Alternates /health and tools/list for `seconds`; calls tick() between requests."""
    conn = http.client.HTTPConnection("127.0.0.1", port, timeout=30)
    health, tools = [], []
    body = rpc_body("tools/list")
    until = time.monotonic() + seconds
    while time.monotonic() < until and len(health) < 100000:
        start = time.perf_counter()
        conn.request("GET", "/health")
        conn.getresponse().read()
        health.append(time.perf_counter() - start)
        start = time.perf_counter()
        post(conn, body)
        tools.append(time.perf_counter() - start)
        if tick:
            tick()
    conn.close()
    return health, tools


def open_idle(port, count):
    """count connections, each of which has been answered once and is now idle."""
    socks, selector = [], selectors.DefaultSelector()
    for _ in range(count):
        s = socket.create_connection(("127.0.0.1", port))
        s.sendall(GET_HEALTH)
        s.setblocking(False)
        selector.register(s, selectors.EVENT_READ)
        socks.append(s)
    waiting, deadline = count, time.monotonic() + 120
    while waiting and time.monotonic() < deadline:
        for key, _ in selector.select(timeout=1):
            if b"\r\n\r\n" in key.fileobj.recv(65536):
                selector.unregister(key.fileobj)
                waiting -= 1
    selector.close()
    return socks


class SlowHeaders:
    """count connections whose request header arrives one byte a second."""

    def __init__(self, port, count):
        self.socks = [socket.create_connection(("127.0.0.1", port)) for _ in range(count)]
        for s in self.socks:
            s.sendall(b"GET /health HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Slow: ")
        self.last = time.monotonic()

    def tick(self):
        if time.monotonic() - self.last < 1:
            return
        self.last = time.monotonic()
        for s in self.socks:
            try:
                s.send(b"a")
            except OSError:
                pass


def report(name, pid, port, seconds, tick=None):
    health, tools = measure(port, seconds, tick)
    threads, rss, dirty = figures(pid)
    ms = lambda xs, p: f"{percentile(xs, p) * 1000:7.2f}"
    print(f"{name:<22} /health p50 {ms(health, 50)} ms p99 {ms(health, 99)} ms | tools/list p50 {ms(tools, 50)} ms "
          f"p99 {ms(tools, 99)} ms | threads {threads:6d} RSS {rss / 1024:7.1f} MiB private dirty {dirty / 1024:7.1f} MiB")


def after(name, pid):
    time.sleep(2)  # the server notices the closed connections
    threads, rss, dirty = figures(pid)
    print(f"{'  after ' + name:<22} threads {threads:6d} RSS {rss / 1024:7.1f} MiB private dirty {dirty / 1024:7.1f} MiB")


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--idle", default="2000,10000", help="idle connection counts, comma-separated")
    parser.add_argument("--slow", type=int, default=300, help="slow-header connections")
    parser.add_argument("--seconds", type=float, default=5, help="measuring time per phase (below 10)")
    args = parser.parse_args(argv)
    counts = [min(int(n), 15000) for n in args.idle.split(",") if n]
    soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
    resource.setrlimit(resource.RLIMIT_NOFILE, (hard, hard))  # the server inherits it
    port = free_ports(1)[0]
    workdir = tempfile.mkdtemp(prefix="quillmere-bench-")
    env = {"PATH": "/usr/bin:/bin", "PORT": str(port), "TOKEN_FILE": os.path.join(workdir, "token.json")}
    server = subprocess.Popen([BIN], env=env, cwd=workdir, stderr=subprocess.DEVNULL)
    try:
        if not wait_http(port):
            sys.exit("the server did not start")
        # Named relative to the checkout, so RESULTS.md records no path of one machine.
        print(f"server {os.path.relpath(BIN, ROOT)}, {os.cpu_count()} cores, file limit {hard}")
        report("no other connections", server.pid, port, args.seconds)
        for count in counts:
            socks = open_idle(port, count)
            report(f"{len(socks)} idle", server.pid, port, args.seconds)
            for s in socks:
                s.close()
            after(f"{count} idle", server.pid)
        slow = SlowHeaders(port, args.slow)
        report(f"{args.slow} slow headers", server.pid, port, min(args.seconds, 8), slow.tick)
        for s in slow.socks:
            s.close()
        after(f"{args.slow} slow", server.pid)
    finally:
        server.kill()
        server.wait()


if __name__ == "__main__":
    main(sys.argv[1:])
