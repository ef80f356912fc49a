// The control panel of the notification-area icons: a left click pauses or
// resumes the measurement, a right click opens menu 144, and the menu's
// commands.
#include <atomic>

#include "monitor/message_texts.h"
#include "ui/resources.h"
#include "ui/status_window.h"
#include "platform/system/translate.h"

namespace {

// A switch of the menu. The check marks count any nonzero value as on, so a
// hand-edited value such as 2 is switched off, as its mark promises.
void Flip(std::atomic<int>& setting) { setting = setting.load() != 0 ? 0 : 1; }

win::UINT Mark(bool on) { return on ? win::MF_CHECKED : win::MF_UNCHECKED; }

void ShowTrayMenu(StatusWindow& window) {
  const win::Point at = win::GetCursorPos();
  win::HWND hwnd = window.GetSafeHwnd();
  hwnd->SetForeground();
  hwnd->SetFocus();

  win::HMENU menu = win::LoadPopupMenu(window.Module(), IDR_TRAYMENU);
  if (menu == nullptr) return;
  const Settings& s = window.CurrentSettings();
  win::CheckMenuItem(menu, ID_PAUSE, Mark(window.Running() == 0));
  win::CheckMenuItem(menu, ID_HIGHMONITOR, Mark(s.HighMonitor.load() != 0));
  win::CheckMenuItem(menu, ID_TOPMOST, Mark(s.TopMost.load() != 0));
  win::CheckMenuItem(menu, ID_WARNDIALOG, Mark(s.WarnDialog.load() != 0));
  win::CheckMenuItem(menu, ID_HIDEWINDOW, Mark(s.TaskBar.load() == 0));
  win::CheckMenuItem(menu, ID_SAVEONEXIT, Mark(s.NoSave.load() == 0));

  // The chosen item arrives as WM_COMMAND. The empty message afterwards makes
  // the menu close properly when the user clicks elsewhere.
  win::TrackPopupMenu(menu, win::TPM_LEFTALIGN | win::TPM_TOPALIGN | win::TPM_RIGHTBUTTON, at.x,
                      at.y, hwnd);
  win::PostMessage(win::AfxGetMainWnd(), win::WM_NULL, 0, 0);
  win::DestroyMenu(menu);
}

}  // namespace

win::LRESULT StatusWindow::OnTrayNotify(win::WPARAM /*iconId: both icons act alike*/,
                                        win::LPARAM mouseMessage) {
  switch (static_cast<win::UINT>(mouseMessage)) {
    case win::WM_LBUTTONDOWN:
      TogglePause();
      break;
    case win::WM_RBUTTONDOWN:
      ShowTrayMenu(*this);
      break;
    default:
      break;
  }
  return 0;
}

bool StatusWindow::OnCommand(win::WPARAM wParam, win::LPARAM lParam) {
  switch (win::LOWORD(wParam)) {
    case ID_PAUSE:
      TogglePause();
      break;
    case ID_HIGHMONITOR:
      SwitchHighMonitor();
      break;
    case ID_TOPMOST:
      Flip(settings_.TopMost);
      ApplyTopMost(settings_.TopMost.load());
      break;
    case ID_WARNDIALOG:
      Flip(settings_.WarnDialog);
      break;
    case ID_HIDEWINDOW:
      Flip(settings_.TaskBar);
      ApplyTaskBar(settings_.TaskBar.load());
      break;
    case ID_SAVEONEXIT:
      Flip(settings_.NoSave);
      break;
    case ID_MEASURENOW:
      MeasureNow();
      break;
    case ID_RELOAD:
      ReloadSettings();
      break;
    case ID_SAVENOW:
      if (!SaveSettings(true)) ShowMessage(SaveFailureText(true), MessageKind::Error);
      break;
    case ID_ABOUT:
      win::PostMessage(win::AfxGetMainWnd(), win::WM_SYSCOMMAND, IDM_ABOUTBOX, 0);
      break;
    case ID_EXIT:
      if (ShowMessage(win::Tr(msg::kExitQuestion), MessageKind::ExitQuestion) == win::IDOK) RequestExit();
      break;
    default:
      break;
  }
  return DialogBase::OnCommand(wParam, lParam);
}
