#!/usr/bin/env bash
# Private dirty memory of the server (targets: < 2 MiB idle, < 4 MiB after its first Basecamp call),
# with VmRSS beside it, and its start-up time from exec to
# the first answered GET /health (target: median of 20 runs < 30 ms), nginx alongside for
# contrast. Everything on 127.0.0.1; see bench/startup_memory.py for the method.
#
#   bench/startup_memory.sh [--runs 20]          # SKIP_BUILD=1 skips building quillmere-mcp
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
if [ -z "${SKIP_BUILD:-}" ]; then
  cmake --build "$root/build" -j2 --target quillmere-mcp >/dev/null
fi
echo "cores: $(nproc); load average: $(cut -d' ' -f1-3 /proc/loadavg)"
exec /usr/bin/python3 "$root/bench/startup_memory.py" "$@"
