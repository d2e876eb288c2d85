/*
 * Runs the bridge's single-threaded event loop. It polls three descriptors: a signalfd for SIGTERM
 * and SIGINT, an eventfd that the Forwarder's callback writes to, and standard input while the
 * Forwarder has room. LineReader splits the input into lines, which go to the Forwarder or, when
 * too long, are refused on the spot. The loop ends once output breaks, or once input has ended and
 * nothing is pending. A stop signal cancels everything and exits at once; the signals must be
 * blocked with blockStopSignals for the signalfd to receive them.
 */
#include "stdio_bridge/bridge_loop.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include <fmt/format.h>

#include "stdio_bridge/bridge.h"
#include "stdio_bridge/forwarder.h"
#include "stdio_bridge/line_reader.h"
#include "stdio_bridge/output.h"

namespace {

sigset_t stopSignals() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGTERM);
  sigaddset(&set, SIGINT);
  return set;
}

// A descriptor closed with its owner.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  // A negative descriptor, as a failed signalfd or eventfd returns, is not closed.
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

class BridgeLoop {
 public:
  // The Forwarder's callback writes 1 to the eventfd, which wakes poll so that finished and
  // hasRoom are checked again.
  BridgeLoop(HttpClient& client, const BridgeConfig& config, Output& output, int signals, int wake)
      : config_(config), output_(output), signals_(signals), wake_(wake),
        forwarder_(client, config, output, kMaxForwards, [wake] {
          std::uint64_t one = 1;
          (void)!::write(wake, &one, sizeof one);
        }) {}

  int run();

 private:
  // Ended input is not enough to finish: replies still under way must be written first.
  bool finished() { return output_.broken() || (inputEnded_ && forwarder_.pending() == 0); }
  void readInput();
  void take(HostLine line);
  [[noreturn]] void stopOnSignal();

  const BridgeConfig& config_;
  Output& output_;
  const int signals_;
  const int wake_;
  LineReader reader_{kMaxMessageBytes};
  bool inputEnded_ = false;
  Forwarder forwarder_;  // last: its threads stop before the members they use go
};

int BridgeLoop::run() {
  while (!finished()) {
    // Without room, stdin is passed as -1, which poll ignores, so no more lines are read until the
    // eventfd wakes the loop.
    bool reading = !inputEnded_ && forwarder_.hasRoom();
    pollfd watched[] = {{signals_, POLLIN, 0}, {wake_, POLLIN, 0}, {reading ? STDIN_FILENO : -1, POLLIN, 0}};
    // There is no timeout: only a signal, a wake-up or input ends the wait.
    if (::poll(watched, 3, -1) < 0) {
      if (errno == EINTR) continue;
      output_.note(fmt::format("poll: {}", std::strerror(errno)));
      return 1;
    }
    // The signal is checked first, so a stop takes effect even when input is waiting.
    if (watched[0].revents != 0) stopOnSignal();
    if (watched[1].revents != 0) {
      // The eventfd is drained so that it does not stay readable; the count itself is not used.
      std::uint64_t count = 0;
      (void)!::read(wake_, &count, sizeof count);
    }
    if (watched[2].revents != 0) readInput();
  }
  if (!output_.broken()) return 0;
  forwarder_.cancelAll();  // nobody reads the replies any more
  return 1;
}

void BridgeLoop::readInput() {
  char buffer[64 * 1024];
  // Reads at most 64 KiB per wake-up; EINTR and EAGAIN simply return to poll.
  ssize_t got = ::read(STDIN_FILENO, buffer, sizeof buffer);
  if (got < 0 && (errno == EINTR || errno == EAGAIN)) return;
  auto taker = [this](HostLine line) { take(std::move(line)); };
  if (got > 0) return reader_.feed(std::string_view(buffer, static_cast<std::size_t>(got)), taker);
  // A read error or end of file ends input. The taker is also passed to finish, for whatever the
  // reader still holds, before inputEnded_ is set.
  if (got < 0) output_.note(fmt::format("reading standard input: {}", std::strerror(errno)));
  reader_.finish(taker);
  inputEnded_ = true;
}

void BridgeLoop::take(HostLine line) {
  // A line too long is never forwarded, and a request among such lines still gets its error reply.
  if (line.tooLong) {
    std::string why = fmt::format("the message is {} bytes long, more than the {} bytes the server reads",
                                  line.size, kMaxMessageBytes);
    Forwarded refused = refuseMessage(config_, line.message, why);
    output_.note(refused.failure);
    if (refused.reply) (void)output_.reply(*refused.reply);
    return;
  }
  // The cancellation is applied before the cancelling message itself is forwarded.
  if (line.message.cancels) forwarder_.cancel(*line.message.cancels);
  forwarder_.submit(std::move(line.text), std::move(line.message));
}

// The host wants the bridge gone: what is under way is cancelled, and the process ends without
// waiting for it (its connections close with the process, which the server sees at once).
void BridgeLoop::stopOnSignal() {
  // The signal number sets the exit status; for example, SIGTERM (15) exits with 143.
  signalfd_siginfo info{};
  (void)!::read(signals_, &info, sizeof info);
  forwarder_.cancelAll();
  // _Exit runs no destructors, so the Forwarder's threads are not joined.
  std::_Exit(128 + static_cast<int>(info.ssi_signo));
}

}  // namespace

// Blocks the signals in the calling thread only; threads started afterwards inherit its mask.
bool blockStopSignals() {
  sigset_t set = stopSignals();
  return ::pthread_sigmask(SIG_BLOCK, &set, nullptr) == 0;
}

int runBridge(HttpClient& client, const BridgeConfig& config) {
  sigset_t set = stopSignals();
  Descriptor signals(::signalfd(-1, &set, SFD_CLOEXEC));
  Descriptor wake(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
  Output output(STDOUT_FILENO, STDERR_FILENO);
  // If either descriptor could not be created, the bridge ends with status 1 before reading any
  // input.
  if (signals.get() < 0 || wake.get() < 0) {
    output.note(fmt::format("cannot watch for signals: {}", std::strerror(errno)));
    return 1;
  }
  BridgeLoop loop(client, config, output, signals.get(), wake.get());
  return loop.run();
}
