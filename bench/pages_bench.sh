#!/usr/bin/env bash
# Paginated fetches against the fake Basecamp on 127.0.0.1 (bench/fake_pages.py):
#  1. build/pages_bench: 10 linked pages of 100 records through getAllAbsolute, with and without
#     connection reuse; cpu_us_per_page is our own CPU per page (target < 300 µs).
#  2. build/big_page_bench: peak resident memory of decoding one page of 19.9 MiB (target < 3x).
#
#   bench/pages_bench.sh                     # REPS=3 interleaved repetitions
#   SKIP_BUILD=1 REPS=1 bench/pages_bench.sh
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
reps="${REPS:-3}"
py=/usr/bin/python3

if [ -z "${SKIP_BUILD:-}" ]; then
  cmake "$root/build" >/dev/null  # picks up new bench/*_bench.cpp files
  cmake --build "$root/build" -j2 --target pages_bench big_page_bench >/dev/null
fi

tmp=$(mktemp -d /tmp/quillmere-pages.XXXXXX)
fake_pid=""
cleanup() {
  exec 3>&- 2>/dev/null || true   # closing the fake's standard input stops it
  if [ -n "$fake_pid" ]; then wait "$fake_pid" 2>/dev/null || true; fi
  rm -rf "$tmp"
}
trap cleanup EXIT

mkfifo "$tmp/in"
$py "$root/bench/fake_pages.py" --max-seconds 900 <"$tmp/in" >"$tmp/fake.out" 2>"$tmp/fake.err" &
fake_pid=$!
exec 3>"$tmp/in"
# Building the 19.9 MiB page takes a few seconds, far more on a busy machine: wait up to 2 minutes.
for _ in $(seq 1200); do [ -s "$tmp/fake.out" ] && break; sleep 0.1; done
info=$(head -n1 "$tmp/fake.out")
[ -n "$info" ] || { echo "the fake did not start:" >&2; cat "$tmp/fake.err" >&2; exit 1; }
origin=$($py -c 'import json,sys; print(json.loads(sys.argv[1])["origin"])' "$info")
big=$($py -c 'import json,sys; print(json.loads(sys.argv[1])["big_bytes"])' "$info")
echo "fake: $info"
echo "cores: $(nproc); load average: $(cut -d' ' -f1-3 /proc/loadavg)"
echo

export QUILLMERE_BENCH_ORIGIN="$origin" BIG_PAGE_BYTES="$big"
"$root/build/pages_bench" --benchmark_repetitions="$reps" --benchmark_enable_random_interleaving=true \
  --benchmark_out="$tmp/pages.json" --benchmark_out_format=json >"$tmp/pages.console" 2>&1 \
  || { cat "$tmp/pages.console" >&2; exit 1; }
$py - "$tmp/pages.json" "$info" <<'PY'
import json, statistics, sys
doc, info = json.load(open(sys.argv[1])), json.loads(sys.argv[2])
runs = {}
for b in doc["benchmarks"]:
    if b.get("run_type") == "iteration":
        if b.get("error_occurred"):
            sys.exit(f"{b['name']}: {b.get('error_message')}")
        runs.setdefault(b["run_name"].split("/")[0], []).append(b)
kib = {"Projects": info["page_bytes"]["projects"] / 1024, "Todos": info["page_bytes"]["todos"] / 1024,
       "ConnectionClose": info["page_bytes"]["projects"] / 1024, "FreshClient": info["page_bytes"]["projects"] / 1024}
print(f"{'benchmark':<26}{'page KiB':>9}{'our CPU µs/page':>17}{'wall µs/page':>14}{'MB/s of our CPU':>17}  runs  target < 300 µs")
order = ["KeepAliveProjects", "ConnectionClose", "FreshClient", "KeepAliveTodos", "DecodeOnlyProjects",
         "DecodeOnlyTodos", "ParseOnlyTodos", "ParseBoostHeapTodos", "ParseArenaTodos"]
for name, rs in sorted(runs.items(), key=lambda kv: order.index(kv[0][3:]) if kv[0][3:] in order else 99):
    cpu = statistics.median(r["cpu_us_per_page"] for r in rs)
    wall = statistics.median(r["wall_us_per_page"] for r in rs)
    size = next((v for k, v in kib.items() if name.endswith(k)), 0)
    rate = size * 1024 / cpu if cpu else 0
    verdict = "" if "Only" in name or "Parse" in name else ("PASS" if cpu < 300 else "FAIL")
    print(f"{name[3:]:<26}{size:>9.0f}{cpu:>17.0f}{wall:>14.0f}{rate:>17.0f}  {len(rs):>4}  {verdict}")
print("(medians of interleaved repetitions; our CPU = this process's CPU time, every thread)")
PY
echo
echo "--- one page of $big bytes into std::vector<Todo>"
"$root/build/big_page_bench"
