#!/usr/bin/env python3
"""Start-up time and idle memory of the server binary, with nginx (bench/nginx.conf) for contrast.
Run through bench/startup_memory.sh.

Start-up: from just before the process is spawned (fork and exec included) to the first
successful answer to GET /health, reached by a tight loop of connect attempts on 127.0.0.1 (a
refused connect is retried at once). The server and nginx are started alternately, RUNS times
each; the median and the spread are printed. Target for the server: median under 30 ms.

Memory: private dirty memory (Private_Dirty in /proc/PID/smaps_rollup: what the process alone
costs the machine) beside VmRSS (and VmHWM, RssAnon, RssFile) from /proc/PID/status of one server
  1. right after start-up (its first /health answered),
  2. after a few requests: 20 each of /health, initialize, tools/list and ping on one connection,
     then 8 concurrent connections of 10 tools/list each,
  3. after one tools/call (basecamp_list_projects) against the fake Basecamp's sample account.
Targets: private dirty memory under 2 MiB idle and under 4 MiB after the first Basecamp call;
shared library pages (counted in VmRSS) cost the machine almost nothing. nginx's master and
workers are shown for contrast.
The server's request log goes to a file in a temporary directory.
The binary is written back to disk before it is measured: pages of a file that the page cache
still holds dirty (a binary linked minutes ago, until the kernel writes it back) count as private
dirty memory of the one process that maps them, which would add the whole program text (about
1 MiB) to the figure.
"""

import argparse
import http.client
import os
import shutil
import signal
import socket
import statistics
import subprocess
import sys
import tempfile
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(os.path.dirname(HERE), "tests"))
import benchlib  # noqa: E402
from fake_basecamp import FakeBasecamp, add_sample  # noqa: E402

KEY = "bench-key"
HEALTH = b"GET /health HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n"


def first_answer(port, proc, timeout=10.0):
    """Seconds spent until GET /health on port answers 200 (connect retried at once)."""
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        try:
            with socket.create_connection(("127.0.0.1", port), timeout=timeout) as s:
                s.sendall(HEALTH)
                head = b""
                while b"\r\n" not in head:
                    chunk = s.recv(4096)
                    if not chunk:
                        break
                    head += chunk
                if head.startswith(b"HTTP/1.1 200"):
                    return True
        except (ConnectionRefusedError, ConnectionResetError):
            if proc.poll() is not None:
                return False
    return False


def stop(proc, sig=signal.SIGTERM):
    if proc.poll() is None:
        proc.send_signal(sig)
    try:
        proc.wait(10)
    except subprocess.TimeoutExpired:
        proc.kill()
        proc.wait()


def time_server(work, log):
    port = benchlib.free_ports(1)[0]
    env = {"PATH": "/usr/bin:/bin", "HOME": work, "LANG": "C.UTF-8", "TZ": "UTC", "PORT": str(port),
           "MCP_API_KEY": KEY, "TOKEN_FILE": os.path.join(work, "token.json")}
    t0 = time.perf_counter()
    proc = subprocess.Popen([benchlib.BIN], cwd=work, env=env, stdin=subprocess.DEVNULL,
                            stdout=subprocess.DEVNULL, stderr=log)
    ok = first_answer(port, proc)
    elapsed = time.perf_counter() - t0
    stop(proc)
    if not ok:
        raise RuntimeError("the server did not answer /health")
    return elapsed


def nginx_prefix(work, conf):
    prefix = tempfile.mkdtemp(prefix="nginx.", dir=work)
    os.chmod(prefix, 0o755)
    os.symlink(conf, os.path.join(prefix, "nginx.conf"))
    tools, ping = benchlib.free_ports(2)
    body = benchlib.nginx_quote(b'{"jsonrpc":"2.0","id":1,"result":{}}\n')
    for name, port in (("tools_list", tools), ("ping", ping)):
        with open(os.path.join(prefix, name + ".conf"), "w") as f:
            f.write(f"listen 127.0.0.1:{port};\nreturn 200 {body};\n")
    return prefix, tools


def start_nginx(prefix):
    return subprocess.Popen(["nginx", "-p", prefix, "-c", os.path.join(prefix, "nginx.conf"), "-g", "daemon off;"],
                            stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                            stderr=open(os.path.join(prefix, "stderr"), "ab"))


def time_nginx(work, conf):
    prefix, port = nginx_prefix(work, conf)
    t0 = time.perf_counter()
    proc = start_nginx(prefix)
    ok = first_answer(port, proc)
    elapsed = time.perf_counter() - t0
    stop(proc)
    shutil.rmtree(prefix, ignore_errors=True)
    if not ok:
        raise RuntimeError("nginx did not answer /health")
    return elapsed


def write_back(path):
    """Has the kernel write the file's dirty pages to disk, so that mapping it adds no dirty pages."""
    fd = os.open(path, os.O_RDONLY)
    try:
        os.fsync(fd)
    finally:
        os.close(fd)


def memory(pid):
    m = {f: benchlib.proc_status(pid, f) for f in ("VmRSS", "VmHWM", "RssAnon", "RssFile", "Threads")}
    with open(f"/proc/{pid}/smaps_rollup") as f:
        for line in f:
            for field in ("Pss", "Private_Dirty"):
                if line.startswith(field + ":"):
                    m[field] = int(line.split()[1])
    return m


def rss_by_mapping(pid):
    """Resident KiB per mapped file ("[anon]" for the rest), from /proc/PID/smaps."""
    sizes, name = {}, None
    with open(f"/proc/{pid}/smaps") as f:
        for line in f:
            parts = line.split()
            if parts and not parts[0].endswith(":"):
                name = os.path.basename(parts[5]) if len(parts) > 5 and parts[5].startswith("/") else "[anon]"
            elif parts and parts[0] == "Rss:":
                sizes[name] = sizes.get(name, 0) + int(parts[1])
    return sizes


def show(label, m):
    print(f"  {label:<44} private dirty {m['Private_Dirty'] / 1024:5.2f} MiB  "
          f"VmRSS {m['VmRSS'] / 1024:6.2f} MiB  (anon {m['RssAnon'] / 1024:5.2f}, "
          f"file {m['RssFile'] / 1024:5.2f}; Pss {m['Pss'] / 1024:5.2f})  VmHWM {m['VmHWM'] / 1024:6.2f} MiB  "
          f"threads {m['Threads']}")


def some_requests(port):
    conn = http.client.HTTPConnection("127.0.0.1", port, timeout=10)
    for _ in range(20):
        conn.request("GET", "/health")
        conn.getresponse().read()
        for method in ("initialize", "tools/list", "ping"):
            params = {"protocolVersion": "2025-06-18", "capabilities": {},
                      "clientInfo": {"name": "bench", "version": "1"}} if method == "initialize" else None
            status, _, _ = benchlib.post(conn, benchlib.rpc_body(method, params), KEY)
            assert status == 200, status
    conn.close()

    def burst():
        c = http.client.HTTPConnection("127.0.0.1", port, timeout=10)
        for _ in range(10):
            benchlib.post(c, benchlib.rpc_body("tools/list"), KEY)
        c.close()

    threads = [threading.Thread(target=burst) for _ in range(8)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    time.sleep(0.2)  # the connection threads end


def measure_memory(work, conf):
    print("memory of one server (targets: private dirty < 2 MiB idle, < 4 MiB after a Basecamp call):")
    with FakeBasecamp() as fb:
        add_sample(fb)
        benchlib.write_token(os.path.join(work, "token.json"), fb.account_id)
        port = benchlib.free_ports(1)[0]
        srv = benchlib.Server(work, port, env={"MCP_API_KEY": KEY, "BASECAMP_API_ORIGIN": fb.origin,
                                               "BASECAMP_AUTH_ORIGIN": fb.origin})
        srv.start()
        try:
            after_start = memory(srv.pid)
            show("after start-up (first /health answered)", after_start)
            some_requests(port)
            after_requests = memory(srv.pid)
            show("after 80 requests + 8 concurrent connections", after_requests)
            before_call = rss_by_mapping(srv.pid)
            conn = http.client.HTTPConnection("127.0.0.1", port, timeout=30)
            status, _, reply = benchlib.post(conn, benchlib.rpc_body(
                "tools/call", {"name": "basecamp_list_projects", "arguments": {}}), KEY)
            conn.close()
            assert status == 200 and b"Harbor Launch" in reply, reply[:300]
            time.sleep(0.2)
            after_call = memory(srv.pid)
            show("after one tools/call to the fake Basecamp", after_call)
            grown = sorted(((kib - before_call.get(name, 0), name) for name, kib in rss_by_mapping(srv.pid).items()),
                           reverse=True)
            print("    grown by the call: " + ", ".join(f"{name} +{kib / 1024:.2f}" for kib, name in grown[:8]
                                                      if kib > 0) + " MiB")
        finally:
            srv.stop()

    prefix, port = nginx_prefix(work, conf)
    proc = start_nginx(prefix)
    try:
        benchlib.wait_http(port)
        time.sleep(0.2)
        children = subprocess.run(["ps", "-o", "pid=", "--ppid", str(proc.pid)], capture_output=True,
                                  text=True).stdout.split()
        total = pss = 0
        for pid, role in [(proc.pid, "master")] + [(int(c), "worker") for c in children]:
            m = memory(pid)
            total, pss = total + m["VmRSS"], pss + m["Pss"]
            show(f"nginx {role} {pid}", m)
        print(f"  nginx in all: VmRSS summed {total / 1024:.2f} MiB (shared pages counted in every process), "
              f"Pss summed {pss / 1024:.2f} MiB")
    finally:
        stop(proc)
    idle = max(after_start["Private_Dirty"], after_requests["Private_Dirty"]) / 1024
    called = after_call["Private_Dirty"] / 1024
    print(f"server private dirty memory idle (after start-up and after the requests) at most {idle:.2f} MiB: "
          f"{'PASS' if idle < 2 else 'FAIL'} (target < 2 MiB); after its first Basecamp call {called:.2f} MiB: "
          f"{'PASS' if called < 4 else 'FAIL'} (target < 4 MiB); VmRSS then {after_call['VmRSS'] / 1024:.2f} MiB")


def main():
    parser = argparse.ArgumentParser(description="start-up time and idle memory")
    parser.add_argument("--runs", type=int, default=20)
    args = parser.parse_args()
    conf = os.path.join(HERE, "nginx.conf")
    work = tempfile.mkdtemp(prefix="quillmere-startup.")
    os.chmod(work, 0o755)
    try:
        write_back(os.path.realpath(benchlib.BIN))
        measure_memory(work, conf)
        print()
        ours, theirs = [], []
        with open(os.path.join(work, "startup.log"), "ab") as log:
            time_server(work, log)  # once unmeasured: the binary and its libraries in the page cache
            time_nginx(work, conf)
            for _ in range(args.runs):
                ours.append(time_server(work, log))
                theirs.append(time_nginx(work, conf))
        for name, xs in (("server", ours), ("nginx", theirs)):
            xs = [x * 1e3 for x in xs]
            q = statistics.quantiles(xs, n=10)
            print(f"start-up to the first /health answer, {name:<6}: median {statistics.median(xs):6.2f} ms  "
                  f"(min {min(xs):.2f}, p10 {q[0]:.2f}, p90 {q[-1]:.2f}, max {max(xs):.2f}; {len(xs)} runs)")
        floor = []
        for _ in range(args.runs):
            t0 = time.perf_counter()
            subprocess.run(["/bin/true"], check=True)
            floor.append((time.perf_counter() - t0) * 1e3)
        print(f"for scale, spawning /bin/true and waiting for it from this script: median {statistics.median(floor):.2f} ms")
        med = statistics.median(ours) * 1e3
        print(f"server start-up median {med:.2f} ms: {'PASS' if med < 30 else 'FAIL'} (target < 30 ms); "
              f"ratio server/nginx {med / (statistics.median(theirs) * 1e3):.2f}")
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
