// The status window object: construction, destruction and the message map.
#include "ui/status_window.h"

#include "monitor/message_texts.h"
#include "monitor/settings.h"
#include "net/network_server.h"
#include "platform/sync/named_mutex.h"
#include "ui/monitor_app.h"
#include "ui/resources.h"
#include "ui/status_network_host.h"
#include "platform/system/translate.h"

StatusWindow::StatusWindow(MonitorApp& app)
    : win::DialogBase(app.Module(), IDD_STATUS, nullptr), app_(app) {
  appIcon_ = win::LoadIconImage(app.Module(), IDR_MAINFRAME, win::GetSystemMetrics(win::SM_CXICON),
                                win::GetSystemMetrics(win::SM_CYICON));
  profileUnwritableAtStart_ = !UnusableProfileNotice(app.Profile()).empty();
  // The start-up's writes (the fixes, a new version's reset, the identity
  // lines) go to the profile in one replacement when OnCreate is done with
  // them: a first start writes a dozen keys, each of which alone would be an
  // atomic replacement with two fsyncs.
  app.Profile().BeginBatch();
  // Everything but the window placement keys, Network and NetworkIcon is in
  // memory before the window exists.
  LoadSettings();
}

StatusWindow::~StatusWindow() {
  app_.Profile().CommitBatch();  // a window never created
  // A window destroyed without OnDestroy (a test that drops the object) still
  // must not leave threads running on its members.
  StopNetwork();
  StopMeasurement();
  StopAnimation();
  win::DestroyIcon(appIcon_);
}

win::LRESULT StatusWindow::OnMessage(win::UINT msg, win::WPARAM wParam, win::LPARAM lParam,
                                     bool& handled) {
  switch (msg) {
    case WM_MEASURE:
      handled = true;
      measurePending_ = false;  // the next interval may ask again
      MeasureNow();
      return 0;
    case WM_TRAYNOTIFY:
      handled = true;
      return OnTrayNotify(wParam, lParam);
    case WM_CHIPSNOTICE:
      handled = true;
      ShowChipsNotice();
      return 0;
    case WM_NETPRIORITYREFUSED:
      handled = true;
      ShowMessage(win::Tr(msg::kPriorityFailed), MessageKind::Error);
      return 0;
    default:
      return DialogBase::OnMessage(msg, wParam, lParam, handled);
  }
}

bool StatusWindow::OnCmdMsg(win::UINT id, win::UINT code) {
  if (code == win::BN_CLICKED) {
    switch (id) {
      case IDC_MEASURE:
        MeasureNow();
        return true;
      case IDC_RELOAD:
        ReloadSettings();
        return true;
      case IDC_DISPLAYMODE:
        CycleDisplayMode();
        return true;
      default:
        break;
    }
  }
  return DialogBase::OnCmdMsg(id, code);
}
