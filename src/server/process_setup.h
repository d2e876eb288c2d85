#pragma once
// What the process settles before it serves: signals and limits that would otherwise end or
// wedge a long-running server.

// A write to a pipe or socket whose reader has gone (standard error read by a closed terminal or a
// stopped log collector) fails with EPIPE instead of killing the process.
void ignoreBrokenPipes();

// Raises the soft limit of open files to the hard limit and logs the change: each connection
// holds a descriptor, and the usual soft limit of 1024 is far below what the hard limit allows.
void raiseOpenFileLimit();
