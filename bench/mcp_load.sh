#!/usr/bin/env bash
# HTTP load on POST /mcp: wrk drives the server and, interleaved in the same run, nginx answering
# the very same reply bytes (bench/nginx.conf), for the JSON-RPC methods tools/list and ping at
# 1 connection (wrk -t1) and 32 connections (wrk -t2), DURATION each. Prints requests/s and p50/p99
# latency of every run and the server's CPU time (user and kernel, and per request), then a table
# of medians with the ratio server/nginx and the server's CPU split over all runs.
#
#   bench/mcp_load.sh                 # REPS=3 DURATION=10s; builds the quillmere-mcp target
#   REPS=1 DURATION=5s SKIP_BUILD=1 bench/mcp_load.sh
#
# Targets: tools/list at 32 connections ≥ 85% of nginx's requests/s, at 1 connection ≥ 90%, each
# with a p99 latency no worse than nginx's in the same run.
# The server writes its request log (one line per request) to SERVER_LOG, by default a file in
# the temporary directory (kept only with KEEP=1); SERVER_LOG=/dev/null drops it.
# Everything listens on 127.0.0.1 and every wrk run is bounded by DURATION.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
bench="$root/bench"
bin="${QUILLMERE_BIN:-$root/build/quillmere-mcp}"
reps="${REPS:-3}"
duration="${DURATION:-10s}"
key="bench-key"
py=/usr/bin/python3
lib="$bench/benchlib.py"

if [ -z "${SKIP_BUILD:-}" ]; then
  cmake --build "$root/build" -j2 --target quillmere-mcp >/dev/null
fi

tmp=$(mktemp -d /tmp/quillmere-load.XXXXXX)
chmod 755 "$tmp"  # nginx workers run as nobody when the master is root
server_log="${SERVER_LOG:-$tmp/quillmere.log}"
qpid="" npid=""
cleanup() {
  if [ -n "$qpid" ]; then kill "$qpid" 2>/dev/null || true; wait "$qpid" 2>/dev/null || true; fi
  if [ -n "$npid" ]; then kill "$npid" 2>/dev/null || true; wait "$npid" 2>/dev/null || true; fi
  if [ -n "${KEEP:-}" ]; then echo "kept $tmp"; else rm -rf "$tmp"; fi
}
trap cleanup EXIT

read -r qport tport pport < <($py "$lib" free-ports 3)

# The server: API key required, no token file (not connected), request log to server_log.
(cd "$tmp" && exec env -i PATH=/usr/bin:/bin HOME="$tmp" LANG=C.UTF-8 TZ=UTC PORT="$qport" \
  MCP_API_KEY="$key" TOKEN_FILE="$tmp/token.json" "$bin" 2>>"$server_log") &
qpid=$!
$py "$lib" wait-http "$qport" || { echo "server did not start" >&2; exit 1; }

# nginx with the server's exact replies.
$py "$lib" nginx-includes "$tmp" "$qport" "$key" "$tport" "$pport"
ln -s "$bench/nginx.conf" "$tmp/nginx.conf"
nginx -p "$tmp" -c "$tmp/nginx.conf" -g 'daemon off;' 2>"$tmp/nginx.stderr" &
npid=$!
$py "$lib" wait-http "$tport" || { echo "nginx did not start:" >&2; cat "$tmp/nginx.stderr" >&2; exit 1; }
$py "$lib" same-replies "$qport" "$key" "$tport" "$pport"

echo
echo "cores: $(nproc); load average before: $(cut -d' ' -f1-3 /proc/loadavg); wrk $duration per run, $reps interleaved repetitions"
echo "server request log: $server_log"
results="$tmp/results.tsv"
: >"$results"

cpu_ticks() { awk '{print $14, $15}' "/proc/$qpid/stat"; }  # user and kernel clock ticks of the server

run() {  # run METHOD CONNS NAME PORT
  local method=$1 conns=$2 name=$3 port=$4 threads=1 out line u0 k0 u1 k1
  [ "$conns" -gt 1 ] && threads=2
  read -r u0 k0 < <(cpu_ticks)
  out=$(wrk -t"$threads" -c"$conns" -d"$duration" --timeout 5s --latency -s "$bench/post.lua" \
    "http://127.0.0.1:$port/mcp" -- "$method" "$key")
  echo "$out" >>"$tmp/wrk.out"
  read -r u1 k1 < <(cpu_ticks)
  line=$(grep '^RESULT ' <<<"$out")
  # RESULT requests=N seconds=S rps=R p50_us=A p90_us=B p99_us=C max_us=D errors=E non2xx=F
  local rps p50 p99 errors non2xx
  rps=$(sed -E 's/.* rps=([0-9.]+).*/\1/' <<<"$line")
  p50=$(sed -E 's/.* p50_us=([0-9]+).*/\1/' <<<"$line")
  p99=$(sed -E 's/.* p99_us=([0-9]+).*/\1/' <<<"$line")
  errors=$(sed -E 's/.* errors=([0-9]+).*/\1/' <<<"$line")
  non2xx=$(sed -E 's/.* non2xx=([0-9]+).*/\1/' <<<"$line")
  local cpu=""
  if [ "$name" = server ]; then
    cpu=$(awk -v u=$((u1 - u0)) -v k=$((k1 - k0)) -v hz="$(getconf CLK_TCK)" -v n="$(sed -E 's/.*requests=([0-9]+).*/\1/' <<<"$line")" \
      'BEGIN { printf "   server CPU user %.1f s kernel %.1f s (%.0f%% kernel, %.1f µs a request)", u/hz, k/hz, (u+k ? 100*k/(u+k) : 0), (n ? 1e6*(u+k)/hz/n : 0) }')
    printf '%s\t%s\t%s\t%s\n' "$method" "$conns" "$((u1 - u0))" "$((k1 - k0))" >>"$tmp/cpu.tsv"
  fi
  printf '%-11s %3s conns  %-7s %10.0f req/s   p50 %7d µs   p99 %7d µs   errors %s non-2xx %s%s\n' \
    "$method" "$conns" "$name" "$rps" "$p50" "$p99" "$errors" "$non2xx" "$cpu"
  printf '%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\n' "$method" "$conns" "$name" "$rps" "$p50" "$p99" "$errors" "$non2xx" >>"$results"
}

for ((rep = 1; rep <= reps; rep++)); do
  echo "--- repetition $rep"
  for method in tools/list ping; do
    for conns in 1 32; do
      port=$tport; [ "$method" = ping ] && port=$pport
      # Alternate who goes first so that drift in the machine's load hits both alike.
      if ((rep % 2)); then
        run "$method" "$conns" server "$qport"; run "$method" "$conns" nginx "$port"
      else
        run "$method" "$conns" nginx "$port"; run "$method" "$conns" server "$qport"
      fi
    done
  done
done

echo
echo "server: VmRSS $(awk '/^VmRSS/ {print $2, $3}' /proc/$qpid/status), VmHWM $(awk '/^VmHWM/ {print $2, $3}' /proc/$qpid/status), threads $(awk '/^Threads/ {print $2}' /proc/$qpid/status) after the load"
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
echo
$py "$lib" summary "$results"
echo
echo "server CPU over all its runs, user / kernel (share of kernel time):"
awk -F'\t' -v hz="$(getconf CLK_TCK)" '{ u[$1" "$2] += $3; k[$1" "$2] += $4 } END { for (m in u) printf "  %-16s conns  user %6.1f s  kernel %6.1f s  (%.0f%% kernel)\n", m, u[m]/hz, k[m]/hz, (u[m]+k[m] ? 100*k[m]/(u[m]+k[m]) : 0) }' "$tmp/cpu.tsv" | sort
