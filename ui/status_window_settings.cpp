// The settings operations of the status window over monitor/settings*.
#include <cstdio>
#include <mutex>
#include <optional>
#include <string>

#include "monitor/profile_folder.h"
#include "monitor/settings.h"
#include "monitor/settings_reload.h"
#include "platform/system/translate.h"
#include "ui/monitor_app.h"
#include "ui/status_window.h"

// A reload replaces HighMonitor in memory; it takes the control lock so that
// it never lands between a server command's test of HighMonitor and its change.
void StatusWindow::LoadSettings() {
  std::lock_guard<std::mutex> hold(controlLock_);
  ::LoadSettings(settings_, app_.Profile(), log_);
}

bool StatusWindow::SaveSettings(bool force) {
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
  return ::SaveSettings(settings_, app_.Profile(), force, iconic, normal);
}

std::string StatusWindow::SaveFailureText(bool sentence) const {
  const std::string why = ProfileFolderProblem(app_.Profile());
  return win::Format(sentence ? win::Tr("The settings cannot be saved to %s (%s). The file stays as it "
                                        "was.")
                              : win::Tr("the settings cannot be saved to %s (%s); the file stays as it "
                                        "was"),
                     app_.Profile().Path().c_str(), why.empty() ? win::Tr("the file cannot be replaced") : why.c_str());
}

void StatusWindow::SaveAtExit() {
  if (SaveSettings(false) || profileUnwritableAtStart_) return;
  // The program's last line says it (and the exit status), as for a run that
  // had to end; a window session also gets the box.
  RecordFailure(SaveFailureText(false));
  if (win::GetBackend().ShowsWindows()) ShowMessage(SaveFailureText(true), MessageKind::Error);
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
