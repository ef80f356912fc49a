// The settings operations of the status window over monitor/settings*.
#include <mutex>
#include <optional>
#include <string>

#include "monitor/settings.h"
#include "monitor/settings_reload.h"
#include "ui/monitor_app.h"
#include "ui/status_window.h"

// A reload replaces HighMonitor in memory; it takes the control lock so that
// it never lands between a server command's test of HighMonitor and its change.
void StatusWindow::LoadSettings() {
  std::lock_guard<std::mutex> hold(controlLock_);
  ::LoadSettings(settings_, app_.Profile(), log_);
}

void StatusWindow::SaveSettings(bool force) {
  const bool iconic = GetSafeHwnd() != nullptr && IsIconic();
  std::optional<win::Rect> normal;
  // A window that no screen showed (quentor --headless) has no placement to
  // store: its rectangle comes from stand-in metrics, and a later run with a
  // display would take it for the user's.
  if (win::GetBackend().ShowsWindows()) {
    normal = GetSafeHwnd() != nullptr ? GetNormalRect()
                                      : win::Rect{settings_.Left.load(), settings_.Top.load(),
                                                  settings_.Right.load(), settings_.Bottom.load()};
  }
  ::SaveSettings(settings_, app_.Profile(), force, iconic, normal);
}

void StatusWindow::ReloadSettings() {
  {
    std::lock_guard<std::mutex> hold(controlLock_);
    ::ReloadSettings(settings_, app_.Profile(), log_, lm75_, lm78_);
  }
  // The chips may be elsewhere now: they are asked again, and the box (the
  // window runs its loop by now) is shown at once, outside the lock.
  const std::string notice = CheckChipsAnswer();
  if (!notice.empty()) ShowMessage(notice, MessageKind::Information);
}
