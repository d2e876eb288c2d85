/*
 * Process-wide settings made once before serving: SIGPIPE is ignored, and the soft open-file limit
 * is lifted to the hard limit when it is lower.
 */
#include "server/process_setup.h"

#include <sys/resource.h>

#include <cerrno>
#include <csignal>
#include <cstring>

#include "platform/log.h"

void ignoreBrokenPipes() { std::signal(SIGPIPE, SIG_IGN); }

void raiseOpenFileLimit() {
  rlimit limit{};
  // Nothing changes when the limit cannot be read or the soft limit already reaches the hard one.
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur >= limit.rlim_max) return;
  rlim_t before = limit.rlim_cur;
  limit.rlim_cur = limit.rlim_max;
  if (::setrlimit(RLIMIT_NOFILE, &limit) != 0) {
    logf("Open files: the limit stays at {}: {}", before, std::strerror(errno));
    return;
  }
  logf("Open files: limit raised from {} to {}", before, limit.rlim_max);
}
