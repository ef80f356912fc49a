// SIGINT and SIGTERM as exit requests: the normal shutdown, settings save
// included, runs instead of the process dying at once.
//
// BlockExitSignals() must run in main before any thread exists, so that every
// thread inherits the blocked mask and the signals wait in the signalfd. A
// watcher thread then reads them and calls the request (RequestExit, which
// marks the exit as asked for and posts WM_CLOSE); nothing runs in a signal
// handler. Every signal is one more request: `timeout` delivers its signal
// twice (to the child and to its process group), and both must lead to the
// one normal shutdown.
#pragma once

#include <functional>
#include <thread>

bool BlockExitSignals();

class ExitSignalWatcher {
 public:
  // request returns false while there is no window to close yet; the watcher
  // then tries again shortly, so a signal during start-up is not lost.
  explicit ExitSignalWatcher(std::function<bool()> request);
  ~ExitSignalWatcher();  // stops and joins the watcher
  ExitSignalWatcher(const ExitSignalWatcher&) = delete;
  ExitSignalWatcher& operator=(const ExitSignalWatcher&) = delete;

  bool Started() const { return signalFd_ >= 0; }

 private:
  void Run();

  std::function<bool()> request_;
  int signalFd_ = -1;
  int stopFd_ = -1;
  std::thread thread_;
};
