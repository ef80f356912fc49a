// The measurement pass of the status window over the components in monitor/:
// the thread that requests it, the pass itself, the cycle and the warnings.
#include <cstdio>
#include <iostream>
#include <mutex>

#include "monitor/measurement_cycle.h"
#include "monitor/measurement_thread.h"
#include "monitor/message_texts.h"
#include "monitor/warning_alerts.h"
#include "monitor/warnings.h"
#include "ui/status_window.h"
#include "platform/system/translate.h"

void StatusWindow::StartMeasurement() {
  if (measureThread_ != nullptr) return;
  auto thread = win::Thread::Create([this] {
    RunMeasurementThread(settings_, [this] {
      // The pause suspends the thread under the same lock, so no request goes
      // out once TogglePause has returned.
      std::lock_guard<std::mutex> hold(controlLock_);
      if (win::Thread::Current()->SuspendCount() > 0) return false;
      ++measureRequests_;
      // One request waits at most: while the window thread is held up (a
      // lock holder elsewhere, an open box) the requests of the intervals
      // that pass are not queued up to run back to back afterwards.
      if (!measurePending_.exchange(true) &&
          !win::PostMessage(win::AfxGetMainWnd(), WM_MEASURE, 0, 0)) {
        measurePending_ = false;
      }
      return true;
    });
  });
  if (thread == nullptr) {
    ShowMessage(win::Tr(msg::kThreadCreateFailed), MessageKind::Error);
    RecordFailure(win::Tr("cannot start: the measurement thread cannot be created"));
    RequestExit();
    return;
  }
  measureThreadId_ = thread->Id();
  const bool prioritySet = thread->SetPriority(win::THREAD_PRIORITY_BELOW_NORMAL);
  {
    std::lock_guard<std::mutex> hold(controlLock_);
    measureThread_ = std::move(thread);
    if (prioritySet) running_ = 1;
  }
  if (!prioritySet) ShowMessage(win::Tr(msg::kPriorityFailed), MessageKind::Error);
}

void StatusWindow::StopMeasurement() {
  std::unique_ptr<win::Thread> thread;
  {
    std::lock_guard<std::mutex> hold(controlLock_);
    thread.swap(measureThread_);
    running_ = 0;
  }
  if (thread == nullptr) return;
  // The stop wakes the thread's waits, also while it is paused; the join must
  // happen outside the lock, which the thread's post takes.
  thread->RequestStop();
  thread->Join();
  measureThreadId_ = 0;
}

void StatusWindow::MeasureNow() {
  ApplyTaskBar(settings_.TaskBar.load());
  RunMeasurementCycle();
  if (IsIconic()) UpdateCaption();
  CheckWarnings();
}

void StatusWindow::RunMeasurementCycle() {
  MeasurementParts parts{lm75_,    lm78_,        settings_, texts_,       stats_,
                         displayMode_, historyLine_, log_,      networkData_, std::cout,
                         *this,    &exitRequested_, &chips_};
  ::RunMeasurementCycle(parts);
  unreadTemperature_[0] = texts_.CPU.Get() == kNoReading;
  unreadTemperature_[1] = texts_.PWR.Get() == kNoReading;
  unreadTemperature_[2] = texts_.SYS.Get() == kNoReading;
  if (valuesListener_) valuesListener_(texts_);
}

void StatusWindow::CheckWarnings() {
  WarningLimits limits;
  limits.cpuTemp = settings_.WarnCPUTemp.load();
  limits.pwrTemp = settings_.WarnPWRTemp.load();
  limits.sysTemp = settings_.WarnSYSTemp.load();
  limits.fan1 = settings_.WarnFan1.load() != 0;
  limits.fan2 = settings_.WarnFan2.load() != 0;
  limits.fan3 = settings_.WarnFan3.load() != 0;
  limits.delay = settings_.WarnDelay.load();
  limits.hysteresis = settings_.WarnHysteresis.load();
  const unsigned char conditions = warningFilter_.Apply(texts_, limits);
  if (!alerts_) {
    alerts_ = std::make_unique<WarningAlerts>(
        [](const std::string& line) {
          const std::string text = line + "\n";
          std::fwrite(text.data(), 1, text.size(), stderr);
        },
        WarningCommandLimit());
  }
  // After the state (a command that asks the monitor over UDP sees the
  // Warning byte of these conditions), before the box: in a window the box
  // holds this thread until it is closed, and a person away from the screen
  // is what the notification is for.
  const auto alert = [&] {
    alerts_->Update(conditions, texts_, settings_.WarnNotify.load() != 0, settings_.WarnCommand);
  };
  if (!warningThrottle_) {
    ApplyWarnings(conditions, settings_.WarnDialog.load(), settings_.AnimeDebug.load(),
                  warningState_, *this, alert);
    return;
  }
  // Headless: the check runs as always (the warning state included), and the
  // throttle decides whether its text is printed this time.
  ThrottledView view(*this, *warningThrottle_);
  ApplyWarnings(conditions, settings_.WarnDialog.load(), settings_.AnimeDebug.load(),
                warningState_, view, alert);
  if (conditions == 0 &&
      warningThrottle_->Next("", WarningThrottle::Clock::now()) == WarningThrottle::Action::kCleared &&
      warningCleared_) {
    warningCleared_();
  }
}

void StatusWindow::ThrottleWarnings(std::function<void()> onCleared) {
  warningThrottle_ = std::make_unique<WarningThrottle>();
  warningCleared_ = std::move(onCleared);
}

void StatusWindow::ShowWarning(unsigned char conditions) {
  ShowMessage(ComposeWarning(conditions), MessageKind::Warning);
}

void StatusWindow::ShowValue(int controlId, const std::string& text) {
  if (GetSafeHwnd() != nullptr) SetDlgItemText(controlId, text);
}
