// The status window's own frame: initialisation and placement from the
// profile, caption bar on and off, hidden, top-most, minimised with the three
// temperatures in its title, the version dialog and the temperature display
// button.
#include <string>

#include "monitor/settings.h"
#include "monitor/text_format.h"
#include "platform/system/translate.h"
#include "ui/about_box.h"
#include "ui/monitor_app.h"
#include "ui/resources.h"
#include "ui/status_window.h"

namespace {

constexpr char kIdleCaption[] = "VANTRELL";

// A marker character (kept as UTF-8 text) and a temperature in "%2.1f".
std::string Marked(const char* marker, float value) {
  return std::string(marker) + FormatFixed(value, 1);
}

}  // namespace

bool StatusWindow::OnInitDialog() {
  DialogBase::OnInitDialog();

  win::HWND hwnd = GetSafeHwnd();
  if (hwnd->HasSystemMenu()) {
    const char* about = Module()->FindString(IDS_ABOUTBOX);
    if (about != nullptr && *about != '\0') {
      hwnd->AppendSystemMenuItem(0, "");
      hwnd->AppendSystemMenuItem(IDM_ABOUTBOX, win::Tr(about));
    }
  }
  hwnd->SetIcon(appIcon_);

  // The template's place is the default of every edge; TaskBar is read here
  // but first applied by the first measurement pass.
  LoadWindowPlacement(settings_, app_.Profile(), GetWindowRect());
  ApplyStyle(settings_.Style.load());
  ApplyTopMost(settings_.TopMost.load());

  // The stored rectangle wins over the adjustment of ApplyStyle. A hand-made
  // rectangle without width or height keeps the window's size at its place.
  win::Rect r{settings_.Left.load(), settings_.Top.load(), settings_.Right.load(),
              settings_.Bottom.load()};
  const win::Rect now = GetWindowRect();
  if (r.right <= r.left) r.right = r.left + now.Width();
  if (r.bottom <= r.top) r.bottom = r.top + now.Height();
  MoveWindow(r, true);

  if (settings_.Iconic.load() != 0) ShowWindow(win::SW_MINIMIZE);
  return true;
}

void StatusWindow::ApplyStyle(int value) {
  win::Rect r = GetWindowRect();
  const int caption = win::GetSystemMetrics(win::SM_CYCAPTION);
  if (value == 1) {
    ModifyStyle(win::WS_DLGFRAME, win::WS_CAPTION | win::WS_SYSMENU);
    r.top -= caption;
  } else if (value == 0) {
    ModifyStyle(win::WS_CAPTION | win::WS_SYSMENU, win::WS_DLGFRAME);
    r.top += caption;
  }
  settings_.Style = value;
  // The frame change shows with this move; the client area stays in place.
  MoveWindow(r, true);
}

void StatusWindow::ApplyTaskBar(int value) {
  if (value == 0) {
    ShowWindow(win::SW_HIDE);
  } else if (value == 1) {
    ShowWindow(win::SW_SHOW);
  }
}

void StatusWindow::ApplyTopMost(int value) {
  if (value == 0 || value == 1) SetTopMost(value == 1);
}

void StatusWindow::OnLButtonDblClk(win::UINT flags, win::Point at) {
  const int style = settings_.Style.load() ^ 1;
  ApplyStyle(style);
  ApplyTaskBar(settings_.TaskBar.load());
  DialogBase::OnLButtonDblClk(flags, at);
}

void StatusWindow::OnRButtonDblClk(win::UINT flags, win::Point at) {
  ShowWindow(win::SW_MINIMIZE);
  DialogBase::OnRButtonDblClk(flags, at);
}

void StatusWindow::OnSysCommand(win::UINT command, win::LPARAM lParam) {
  if ((command & 0xFFF0u) == IDM_ABOUTBOX) {
    AboutBox about(Module());
    about.DoModal();
    return;
  }
  DialogBase::OnSysCommand(command, lParam);
}

// The minimised window's picture is the application icon given to the
// window system in OnInitDialog (SetIcon): the backend shows it wherever the
// desktop draws a minimised window, so there is nothing to paint here then.
void StatusWindow::OnPaint() {
  if (IsIconic()) return;
  DialogBase::OnPaint();
}

win::HICON StatusWindow::OnQueryDragIcon() { return appIcon_; }

void StatusWindow::OnSize(win::UINT type, int cx, int cy) {
  DialogBase::OnSize(type, cx, cy);
  UpdateCaption();
}

void StatusWindow::UpdateCaption() {
  if (IsIconic()) {
    caption_.Set(texts_.CPU.Get() + "℃/" + texts_.PWR.Get() + "℃/" + texts_.SYS.Get() + "℃");
  } else {
    caption_.Set(kIdleCaption);
  }
  SetWindowText(caption_.Get());
}

void StatusWindow::CycleDisplayMode() {
  // The marked texts are "%c%2.1f" of the marker and the value, the current
  // ones "%2.1f". A chip that start-up found absent has no statistics: its
  // field stays "*" in every mode; a temperature that the last cycle could
  // not read has no current value ("*"), but its extremes are real.
  const bool absent[3] = {!chips_.lm75[0], !chips_.lm75[1], !chips_.lm78};
  SharedText* texts[3] = {&texts_.CPU, &texts_.PWR, &texts_.SYS};
  const TemperatureStats* stats[3] = {&stats_.CPU, &stats_.PWR, &stats_.SYS};
  auto show = [&](const char* marker, float TemperatureStats::*value) {
    const bool current = value == &TemperatureStats::current;
    for (int i = 0; i < 3; ++i) {
      const bool none = absent[i] || (current && unreadTemperature_[i]);
      texts[i]->Set(none ? std::string(kNoReading) : Marked(marker, stats[i]->*value));
    }
  };
  switch (displayMode_) {
    case 0:
      displayMode_ = 1;
      show(settings_.TempMaxChar, &TemperatureStats::maximum);
      break;
    case 1:
      displayMode_ = 2;
      show(settings_.TempMinChar, &TemperatureStats::minimum);
      break;
    default:
      displayMode_ = 0;
      show("", &TemperatureStats::current);
      break;
  }
  SetDlgItemText(IDC_CPU, texts_.CPU.Get());
  SetDlgItemText(IDC_PWR, texts_.PWR.Get());
  SetDlgItemText(IDC_SYS, texts_.SYS.Get());
}
