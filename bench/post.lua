-- wrk script: POST one JSON-RPC message to the URL, over kept-alive connections.
--   wrk -t1 -c1 -d10s --latency -s bench/post.lua http://127.0.0.1:PORT/mcp -- tools/list [KEY]
-- The first argument is the JSON-RPC method ("tools/list" or "ping"); the optional second is an
-- API key sent as "Authorization: Bearer KEY". At the end one machine-readable line is printed:
--   RESULT requests=N seconds=S rps=R p50_us=A p90_us=B p99_us=C max_us=D errors=E non2xx=F

function init(args)
  local method = args[1] or "tools/list"
  wrk.method = "POST"
  wrk.body = '{"jsonrpc":"2.0","id":1,"method":"' .. method .. '"}'
  wrk.headers["Content-Type"] = "application/json"
  wrk.headers["Accept"] = "application/json, text/event-stream"
  if args[2] and args[2] ~= "" then
    wrk.headers["Authorization"] = "Bearer " .. args[2]
  end
end

function done(summary, latency, requests)
  local e = summary.errors
  local seconds = summary.duration / 1e6
  io.write(string.format(
    "RESULT requests=%d seconds=%.3f rps=%.1f p50_us=%d p90_us=%d p99_us=%d max_us=%d errors=%d non2xx=%d\n",
    summary.requests, seconds, summary.requests / seconds,
    latency:percentile(50), latency:percentile(90), latency:percentile(99), latency.max,
    e.connect + e.read + e.write + e.timeout, e.status))
end
