/*
 * Turns blocked SIGINT and SIGTERM into calls of a request function on a separate thread. The
 * signals are blocked first; the watcher then polls a signalfd for them, and an eventfd through
 * which the destructor stops it. Blocking and reading use the same set, since a signal left
 * unblocked would take its default action instead of waiting in the signalfd.
 */
#include "app/exit_signals.h"

#include <poll.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

namespace {

sigset_t ExitSignals() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
  return set;
}

}  // namespace

bool BlockExitSignals() {
  const sigset_t set = ExitSignals();
  return pthread_sigmask(SIG_BLOCK, &set, nullptr) == 0;
}

ExitSignalWatcher::ExitSignalWatcher(std::function<bool()> request)
    : request_(std::move(request)) {
  const sigset_t set = ExitSignals();
  signalFd_ = signalfd(-1, &set, SFD_CLOEXEC);
  stopFd_ = eventfd(0, EFD_CLOEXEC);
  if (signalFd_ < 0 || stopFd_ < 0) {
    if (signalFd_ >= 0) close(signalFd_);
    if (stopFd_ >= 0) close(stopFd_);
    // Both at -1 tells Started() and the destructor that no thread runs.
    signalFd_ = stopFd_ = -1;
    return;
  }
  thread_ = std::thread([this] { Run(); });
}

ExitSignalWatcher::~ExitSignalWatcher() {
  if (stopFd_ < 0) return;
  const std::uint64_t one = 1;
  while (write(stopFd_, &one, sizeof one) < 0 && errno == EINTR) {
  }
  thread_.join();
  close(signalFd_);
  close(stopFd_);
}

void ExitSignalWatcher::Run() {
  bool pending = false;  // a signal came while there was no window to close
  for (;;) {
    pollfd fds[2] = {{signalFd_, POLLIN, 0}, {stopFd_, POLLIN, 0}};
    // The 20 ms timeout repeats a refused request; with none pending, poll sleeps until a
    // descriptor is ready.
    const int n = poll(fds, 2, pending ? 20 : -1);
    if (n < 0 && errno != EINTR) return;
    if (n > 0 && (fds[1].revents & POLLIN)) return;
    if (n > 0 && (fds[0].revents & POLLIN)) {
      signalfd_siginfo info;
      if (read(signalFd_, &info, sizeof info) == static_cast<ssize_t>(sizeof info)) pending = true;
    }
    if (pending && request_()) pending = false;
  }
}
