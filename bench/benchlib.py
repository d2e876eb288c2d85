"""Helpers shared by the benchmark scripts of bench/: run the server binary and nginx on
127.0.0.1, talk to them, and read a process's memory and CPU time from /proc.

Command line (used by the shell scripts):
  benchlib.py free-ports N                 prints N free loopback ports
  benchlib.py wait-http PORT [SECONDS]      waits until GET /health on PORT answers
  benchlib.py nginx-includes DIR QPORT KEY TOOLS_PORT PING_PORT
      fetches the exact tools/list and ping replies from the server on QPORT and writes
      DIR/tools_list.conf and DIR/ping.conf for bench/nginx.conf (listen + return 200 '<body>')
  benchlib.py same-replies QPORT KEY TOOLS_PORT PING_PORT
      checks that nginx answers with the very bytes of the server (body and Content-Type)
  benchlib.py summary TSV                   prints the table of bench/mcp_load.sh
"""

import http.client
import json
import os
import signal
import socket
import statistics
import subprocess
import sys
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
BIN = os.environ.get("QUILLMERE_BIN") or os.path.join(ROOT, "build", "quillmere-mcp")
CLK_TCK = os.sysconf("SC_CLK_TCK")
ACCEPT = "application/json, text/event-stream"


def free_ports(n):
    socks = []
    try:
        for _ in range(n):
            s = socket.socket()
            s.bind(("127.0.0.1", 0))
            socks.append(s)
        return [s.getsockname()[1] for s in socks]
    finally:
        for s in socks:
            s.close()


def wait_http(port, timeout=10.0, path="/health"):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        try:
            conn = http.client.HTTPConnection("127.0.0.1", port, timeout=1)
            conn.request("GET", path)
            if conn.getresponse().status == 200:
                conn.close()
                return True
        except OSError:
            time.sleep(0.01)
    return False


def post(conn, body, key=None):
    """POSTs body (bytes) to /mcp on a kept-alive HTTPConnection; returns (status, headers, body)."""
    headers = {"Content-Type": "application/json", "Accept": ACCEPT}
    if key:
        headers["Authorization"] = "Bearer " + key
    conn.request("POST", "/mcp", body=body, headers=headers)
    r = conn.getresponse()
    return r.status, r.getheaders(), r.read()


def rpc_body(method, params=None, id=1):
    msg = {"jsonrpc": "2.0", "id": id, "method": method}
    if params is not None:
        msg["params"] = params
    return json.dumps(msg, separators=(",", ":")).encode()


def exact_reply(port, method, key):
    """The exact reply bytes and Content-Type of `method` (the JSON-RPC request of post.lua)."""
    conn = http.client.HTTPConnection("127.0.0.1", port, timeout=5)
    try:
        status, headers, body = post(conn, rpc_body(method), key)
    finally:
        conn.close()
    if status != 200:
        raise RuntimeError(f"{method}: HTTP {status}: {body[:200]!r}")
    ctype = next((v for k, v in headers if k.lower() == "content-type"), "")
    return body, ctype


def nginx_quote(body):
    text = body.decode("utf-8")
    if "$" in text:
        raise RuntimeError("the reply holds '$', which nginx's return would read as a variable")
    return "'" + text.replace("\\", "\\\\").replace("'", "\\'") + "'"


def nginx_includes(directory, qport, key, tools_port, ping_port):
    for name, method, port in (("tools_list", "tools/list", tools_port), ("ping", "ping", ping_port)):
        body, ctype = exact_reply(qport, method, key)
        if ctype != "application/json":
            raise RuntimeError(f"{method}: unexpected Content-Type {ctype!r}")
        with open(os.path.join(directory, name + ".conf"), "w", encoding="utf-8") as f:
            f.write(f"listen 127.0.0.1:{port};\nreturn 200 {nginx_quote(body)};\n")
        print(f"{method}: {len(body)} bytes of reply body")


def same_replies(qport, key, tools_port, ping_port):
    ok = True
    for method, port in (("tools/list", tools_port), ("ping", ping_port)):
        ours = exact_reply(qport, method, key)
        theirs = exact_reply(port, method, key)
        same = ours == theirs
        ok = ok and same
        print(f"{method}: server {len(ours[0])} bytes, nginx {len(theirs[0])} bytes, "
              f"{'identical' if same else 'DIFFERENT'} (body and Content-Type)")
    return ok


# Process figures from /proc.

def proc_status(pid, field):
    """A field of /proc/PID/status in KiB (VmRSS, VmHWM, ...)."""
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith(field + ":"):
                return int(line.split()[1])
    raise KeyError(field)


def proc_cpu_split(pid):
    """(utime, stime) of the whole process (live and finished threads) in clock ticks."""
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return int(fields[11]), int(fields[12])  # fields 14 and 15 of proc(5)


def proc_cpu_ticks(pid):
    """utime + stime of the whole process (live and finished threads) in clock ticks."""
    return sum(proc_cpu_split(pid))


def proc_thread_ns(pid):
    """The summed on-CPU time of the live threads of a process in ns (/proc/PID/task/*/schedstat).
    Finer than the clock ticks of proc_cpu_ticks, but blind to threads that already ended."""
    total = 0
    for tid in os.listdir(f"/proc/{pid}/task"):
        try:
            with open(f"/proc/{pid}/task/{tid}/schedstat") as f:
                total += int(f.read().split()[0])
        except (FileNotFoundError, ProcessLookupError):
            pass
    return total


class Server:
    """The server binary with a clean environment in its own working directory; stderr (one line
    per request) goes to log_path."""

    def __init__(self, workdir, port, env=None, log_path=None):
        self.workdir, self.port = workdir, port
        self.log_path = log_path or os.path.join(workdir, "quillmere.log")
        self.env = {"PATH": "/usr/bin:/bin", "HOME": workdir, "LANG": "C.UTF-8", "TZ": "UTC",
                    "PORT": str(port), "TOKEN_FILE": os.path.join(workdir, "token.json")}
        self.env.update(env or {})
        self.proc = None

    def start(self, wait=True):
        self._log = open(self.log_path, "ab")
        self.proc = subprocess.Popen([BIN], cwd=self.workdir, env=self.env, stdin=subprocess.DEVNULL,
                                     stdout=subprocess.DEVNULL, stderr=self._log)
        if wait and not wait_http(self.port):
            self.stop()
            raise RuntimeError("the server did not answer /health; see " + self.log_path)
        return self

    @property
    def pid(self):
        return self.proc.pid

    def stop(self):
        if self.proc and self.proc.poll() is None:
            self.proc.send_signal(signal.SIGTERM)
            try:
                self.proc.wait(5)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()
        if self.proc:
            self._log.close()


def write_token(path, account_id, access_token="bench-token"):
    with open(path, "w") as f:
        json.dump({"access_token": access_token, "refresh_token": "", "expires_at": 0,
                   "account_id": account_id, "account_name": "Bench Co"}, f)


# The summary of mcp_load.sh.

def summary(tsv):
    rows = {}
    with open(tsv) as f:
        for line in f:
            method, conns, server, rps, p50, p99, errors, non2xx = line.split()
            key = (method, int(conns), server)
            rows.setdefault(key, []).append((float(rps), int(p50), int(p99), int(errors), int(non2xx)))
    # Runs pair up in order: the server's and nginx's runs of one repetition ran side by side.
    med = lambda xs: statistics.median(xs)
    print(f"{'method':<11}{'conns':>6}  {'server rps':>11}{'nginx rps':>11}{'ratio':>7}   "
          f"{'p50 srv/ngx (µs)':>17}   {'p99 srv/ngx (µs)':>17}  {'pair ratios':>17}  {'runs':>4}  verdict")
    failed = False
    for method in ("tools/list", "ping"):
        for conns in (1, 32):
            s, n = rows.get((method, conns, "server")), rows.get((method, conns, "nginx"))
            if not s or not n:
                continue
            srps, nrps = med([r[0] for r in s]), med([r[0] for r in n])
            sp50, np50 = med([r[1] for r in s]), med([r[1] for r in n])
            sp99, np99 = med([r[2] for r in s]), med([r[2] for r in n])
            bad = sum(r[3] + r[4] for r in s + n)
            pairs = sorted(a[0] / b[0] for a, b in zip(s, n) if b[0])
            ratio = med(pairs) if pairs else 0.0
            spread = f"{pairs[0]:.2f}..{pairs[-1]:.2f}" if pairs else "-"
            verdict = ""
            if method == "tools/list":
                want = 0.85 if conns == 32 else 0.90
                ok = ratio >= want and sp99 <= np99
                failed = failed or not ok
                verdict = (f"{'PASS' if ok else 'FAIL'} (rps ≥ {want:.0%} of nginx: "
                           f"{'yes' if ratio >= want else 'no'}; p99 ≤ nginx: {'yes' if sp99 <= np99 else 'no'})")
            if bad:
                verdict += f" [{bad} errors/non-2xx!]"
            print(f"{method:<11}{conns:>6}  {srps:>11.0f}{nrps:>11.0f}{ratio:>7.3f}   "
                  f"{sp50:>8.0f}/{np50:<8.0f}   {sp99:>8.0f}/{np99:<8.0f}  {spread:>17}  {len(s):>4}  {verdict}")
    print("(medians over the interleaved runs; ratio = median of the server/nginx rps ratios of the runs\n"
          " made side by side in each repetition; pair ratios = their lowest..highest)")
    return not failed


def main(argv):
    cmd = argv[0]
    if cmd == "free-ports":
        print(" ".join(map(str, free_ports(int(argv[1])))))
    elif cmd == "wait-http":
        return 0 if wait_http(int(argv[1]), float(argv[2]) if len(argv) > 2 else 10.0) else 1
    elif cmd == "nginx-includes":
        nginx_includes(argv[1], int(argv[2]), argv[3], int(argv[4]), int(argv[5]))
    elif cmd == "same-replies":
        return 0 if same_replies(int(argv[1]), argv[2], int(argv[3]), int(argv[4])) else 1
    elif cmd == "summary":
        summary(argv[1])
    else:
        print(__doc__, file=sys.stderr)
        return 2
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
