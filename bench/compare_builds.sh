#!/usr/bin/env bash
# Two builds of the server and nginx (serving the same reply bytes) under the same wrk load on
# POST /mcp, taking turns round by round, so that a change is measured against its parent in one
# run on a noisy machine. Prints every run (requests/s, p50/p90/p99, the server's CPU time per
# request and its voluntary/involuntary context switches), then the medians.
#
#   bench/compare_builds.sh OLD_BINARY NEW_BINARY            # tools/list, 32 connections
#   METHOD=ping CONNS=1 ROUNDS=10 DURATION=3s bench/compare_builds.sh old/quillmere-mcp build/quillmere-mcp
#
# Build the older binary from a worktree (`git worktree add /tmp/old REV`, then
# `cmake --preset release && cmake --build --preset release --target quillmere-mcp` in it).
# Everything listens on 127.0.0.1 and every wrk run is bounded by DURATION.
set -euo pipefail

[ $# -eq 2 ] || { sed -n '2,11p' "$0"; exit 2; }
old=$(realpath "$1") new=$(realpath "$2")
bench=$(cd "$(dirname "$0")" && pwd)
lib="$bench/benchlib.py"
py=/usr/bin/python3
method="${METHOD:-tools/list}" conns="${CONNS:-32}" rounds="${ROUNDS:-6}" duration="${DURATION:-4s}"
key="bench-key"

tmp=$(mktemp -d /tmp/quillmere-compare.XXXXXX)
chmod 755 "$tmp"  # nginx workers run as nobody when the master is root
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$tmp"
}
trap cleanup EXIT

read -r oport nport tport pport < <($py "$lib" free-ports 4)
start_server() {  # start_server BINARY PORT: API key required, not connected, log to a file
  (cd "$tmp" && exec env -i PATH=/usr/bin:/bin HOME="$tmp" LANG=C.UTF-8 TZ=UTC PORT="$2" \
    MCP_API_KEY="$key" TOKEN_FILE="$tmp/token.json" "$1" 2>>"$tmp/server-$2.log") &
  pids+=($!)
}
start_server "$old" "$oport"; opid=${pids[-1]}
start_server "$new" "$nport"; npid=${pids[-1]}
$py "$lib" wait-http "$oport" && $py "$lib" wait-http "$nport" || { echo "a server did not start" >&2; exit 1; }
$py "$lib" nginx-includes "$tmp" "$nport" "$key" "$tport" "$pport" >/dev/null
ln -s "$bench/nginx.conf" "$tmp/nginx.conf"
nginx -p "$tmp" -c "$tmp/nginx.conf" -g 'daemon off;' 2>"$tmp/nginx.stderr" &
pids+=($!)
$py "$lib" wait-http "$tport" || { echo "nginx did not start:" >&2; cat "$tmp/nginx.stderr" >&2; exit 1; }

cpu_ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }
switches() { cat /proc/"$1"/task/*/status | awk '/^voluntary/ {v += $2} /^nonvoluntary/ {n += $2} END {print v, n}'; }
threads=1; [ "$conns" -gt 1 ] && threads=2
hz=$(getconf CLK_TCK)
echo "$method, $conns connections, $rounds rounds of $duration; load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
results="$tmp/results"
for ((round = 1; round <= rounds; round++)); do
  for who in old new nginx; do
    case $who in old) port=$oport pid=$opid ;; new) port=$nport pid=$npid ;; nginx) port=$tport pid="" ;; esac
    if [ -n "$pid" ]; then c0=$(cpu_ticks "$pid"); read -r v0 n0 < <(switches "$pid"); fi
    line=$(wrk -t"$threads" -c"$conns" -d"$duration" --timeout 5s --latency -s "$bench/post.lua" \
      "http://127.0.0.1:$port/mcp" -- "$method" "$key" | grep '^RESULT ')
    extra=""
    if [ -n "$pid" ]; then
      c1=$(cpu_ticks "$pid"); read -r v1 n1 < <(switches "$pid")
      requests=$(sed -E 's/.* requests=([0-9]+).*/\1/' <<<"$line")
      extra=$(awk -v t=$((c1 - c0)) -v r="$requests" -v hz="$hz" 'BEGIN { printf " cpu_us=%.1f", r ? t / hz * 1e6 / r : 0 }')
      extra+=" voluntary=$((v1 - v0)) involuntary=$((n1 - n0))"
    fi
    summary="$(sed -E 's/^RESULT requests=[0-9]+ seconds=[0-9.]+ //; s/ max_us.*//' <<<"$line")$extra"
    echo "$round $who $summary" | tee -a "$results"
  done
done

$py - "$results" <<'EOF'
import statistics, sys
runs = {}
for line in open(sys.argv[1]):
    round_, who, *pairs = line.split()
    runs.setdefault(who, []).append({k: float(v) for k, v in (p.split("=") for p in pairs)})
print("\nmedians        req/s  ratio to nginx  p50 µs  p90 µs  p99 µs  CPU µs/request")
for who in ("old", "new", "nginx"):
    rows = runs[who]
    ratios = [r["rps"] / n["rps"] for r, n in zip(rows, runs["nginx"])]
    med = lambda key: statistics.median(r[key] for r in rows)
    cpu = f"{med('cpu_us'):14.1f}" if "cpu_us" in rows[0] else ""
    print(f"{who:6} {med('rps'):13.0f}  {statistics.median(ratios):14.3f}  {med('p50_us'):6.0f}  {med('p90_us'):6.0f}  {med('p99_us'):6.0f}  {cpu}")
EOF
