// Hard time-outs for the client tests: a test that hangs fails at once, saying so, instead of
// waiting for CTest's own time-out.

// Fails the process after `ms`, first stopping the server that `serverOf()` returns (if any) and
// printing its log. Returns the timer, to be cleared when the test ends in time.
export function failAfter(ms, serverOf) {
  return setTimeout(() => {
    console.error(`FAIL: the test took longer than ${ms} ms`);
    const server = serverOf();
    if (server) {
      server.kill();
      console.error(`server log:\n${server.logText}`);
    }
    process.exit(1);
  }, ms);
}

// Runs the async `main`, failing the process when it throws or has not ended within `ms`.
export function runWithin(ms, main) {
  const timer = setTimeout(() => {
    console.error(`FAIL: no result within ${ms} ms`);
    process.exit(1);
  }, ms);
  main()
    .catch((err) => {
      console.error("FAIL:", err?.stack ?? err);
      process.exitCode = 1;
    })
    .finally(() => clearTimeout(timer));
}
