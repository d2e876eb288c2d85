#include "server/stop_signal.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <string>

namespace {

// The write end of the pipe the handler signals through. Set once, before the handlers exist:
// a signal handler can reach nothing but a global.
int gStopWrite = -1;

// Only async-signal-safe work here: one byte into the pipe.
void onStopSignal(int signal) {
  int saved = errno;
  char byte = static_cast<char>(signal);
  [[maybe_unused]] ssize_t written = ::write(gStopWrite, &byte, 1);
  errno = saved;
}

}  // namespace

Result<int> installStopSignals() {
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) return makeError(std::string("pipe: ") + std::strerror(errno));
  gStopWrite = ends[1];
  struct sigaction action {};
  action.sa_handler = onStopSignal;
  action.sa_flags = SA_RESTART;
  sigemptyset(&action.sa_mask);
  for (int signal : {SIGTERM, SIGINT}) {
    if (::sigaction(signal, &action, nullptr) != 0) return makeError(std::string("sigaction: ") + std::strerror(errno));
  }
  return ends[0];
}
