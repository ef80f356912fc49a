// Pause and resume of the measurement thread, and the process priority: called
// from the window thread (menu, icons, start-up) and from the server thread
// (Start, Stop, Low, High). controlLock_ makes each call one step against the
// others; messages are shown only after the lock is left, because a box
// raised by the server thread is shown by the window thread, which may itself
// be waiting for the lock.
#include <mutex>

#include "monitor/message_texts.h"
#include "platform/sync/thread.h"
#include "ui/status_window.h"
#include "platform/system/translate.h"

namespace {

// Pause (running 1) or resume (running 0); on failure names the message.
int SwitchPause(win::Thread* thread, std::atomic<int>& running, const char*& failure) {
  if (running.load() != 0) {
    if (thread == nullptr || thread->Suspend() == -1) {
      failure = msg::kThreadSuspendFailed;
      return 0;
    }
    running = 0;
  } else {
    if (thread == nullptr || thread->Resume() == -1) {
      failure = msg::kThreadResumeFailed;
      return 0;
    }
    running = 1;
  }
  return 1;
}

// False when the kernel refused; values other than 0 and 1 change nothing.
bool ApplyPriorityClass(int value) {
  if (value == 0) return win::SetPriorityClass(win::IDLE_PRIORITY_CLASS);
  if (value == 1) return win::SetPriorityClass(win::HIGH_PRIORITY_CLASS);
  return true;
}

}  // namespace

int StatusWindow::TogglePause() {
  const char* failure = nullptr;
  int result;
  {
    std::lock_guard<std::mutex> hold(controlLock_);
    result = SwitchPause(measureThread_.get(), running_, failure);
  }
  if (failure != nullptr) ShowMessage(win::Tr(failure), MessageKind::Error);
  return result;
}

int StatusWindow::SetPaused(bool paused) {
  const char* failure = nullptr;
  int result = 1;
  {
    std::lock_guard<std::mutex> hold(controlLock_);
    if ((running_.load() == 0) != paused) {
      result = SwitchPause(measureThread_.get(), running_, failure);
    }
  }
  if (failure != nullptr) ShowMessage(win::Tr(failure), MessageKind::Error);
  return result;
}

void StatusWindow::SetMonitorPriority(int value) {
  bool applied;
  {
    std::lock_guard<std::mutex> hold(controlLock_);
    applied = ApplyPriorityClass(value);
  }
  if (!applied) ShowMessage(win::Tr(msg::kPriorityFailed), MessageKind::Error);
}

void StatusWindow::SwitchHighMonitor() {
  bool applied;
  {
    std::lock_guard<std::mutex> hold(controlLock_);
    const int value = settings_.HighMonitor.load() != 0 ? 0 : 1;
    settings_.HighMonitor = value;
    applied = ApplyPriorityClass(value);
  }
  if (!applied) ShowMessage(win::Tr(msg::kPriorityFailed), MessageKind::Error);
}

void StatusWindow::SetHighMonitor(bool high) {
  bool applied = true;
  {
    std::lock_guard<std::mutex> hold(controlLock_);
    const int current = settings_.HighMonitor.load();
    if (high && current == 0) {
      settings_.HighMonitor = 1;
      applied = ApplyPriorityClass(1);
    } else if (!high && current != 0) {
      settings_.HighMonitor = 0;
      applied = ApplyPriorityClass(0);
    }
  }
  if (!applied && !networkPriorityReported_.exchange(true)) {
    win::PostMessage(GetSafeHwnd(), WM_NETPRIORITYREFUSED, 0, 0);
  }
}
