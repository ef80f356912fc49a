// The UDP status service of the status window: the network icon and the
// server of net/, with the window as the server's host.
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "net/access_policy.h"
#include "net/network_server.h"
#include "net/server_messages.h"
#include "platform/system/regular_file.h"
#include "platform/system/translate.h"
#include "ui/monitor_app.h"
#include "ui/resources.h"
#include "ui/status_network_host.h"
#include "ui/status_window.h"

namespace {
constexpr const char* kNetworkTip = win::TrNoop("VANTRELL NETWORK");
}  // namespace

std::optional<AccessPolicy> StatusWindow::LoadAccessPolicy() {
  std::vector<std::string> errors;
  auto policy = ParseAccessPolicy(
      {settings_.NetworkBind, settings_.NetworkAllow, settings_.NetworkControl, settings_.NetworkRate},
      errors);
  if (policy) return policy;
  // Closed rather than open wider than asked: no server, no network icon.
  std::string text = win::Tr(kMsgAccessSettingsInvalid);
  for (const std::string& e : errors) {
    std::fprintf(stderr, win::Tr("quentor: %s; the status server stays closed\n"), e.c_str());
    text += "\n" + e;
  }
  ShowMessage(text, MessageKind::Error);
  return std::nullopt;
}

void StatusWindow::StartNetwork() {
  if (server_ != nullptr && server_->Started()) return;
  std::optional<AccessPolicy> access = LoadAccessPolicy();
  if (!access) return;

  // The same callback message as the main icon: the mouse acts on both alike.
  networkIcon_.Setup(Module(), GetSafeHwnd(), 0, 1);
  networkIcon_.SetMessage(WM_TRAYNOTIFY);
  networkIcon_.SetTip(win::Tr(kNetworkTip));
  networkIcon_.AddIcon(IDI_NETWORK);
  if (settings_.NetworkIcon.load() != 0) networkIcon_.ShowIcon(0);

  if (networkHost_ == nullptr) networkHost_ = std::make_unique<StatusNetworkHost>(*this);
  server_ = std::make_unique<NetworkServer>(*networkHost_, app_.UdpPort(), std::move(*access));
  // The server reports a failed start (and requests the exit) itself. Its
  // thread is its own; networkThread_ stays empty.
  server_->Start();
  networkThreadId_ = server_->ThreadId();
}

unsigned short StatusWindow::ServerPort() const { return server_ != nullptr ? server_->BoundPort() : 0; }

namespace {

// QUENTOR_SERVER_COUNTS=FILE: at each stop of the server, its own counts are
// appended to FILE as one line, so that a load run can set what the server
// read and answered beside what its clients sent and what the kernel dropped.
void AppendServerCounts(const ServerControl::Counts& c) {
  const char* path = std::getenv("QUENTOR_SERVER_COUNTS");
  if (path == nullptr || *path == '\0') return;
  win::AppendToFile(path, win::Format("received=%llu answered=%llu unsent=%llu refused=%llu\n", c.received,
                                      c.answered, c.unsent, c.refused));
}

}  // namespace

void StatusWindow::StopNetwork() {
  if (server_ != nullptr) {
    server_->Stop();
    AppendServerCounts(server_->Counts());
    server_.reset();
    networkThreadId_ = 0;
  }
  networkIcon_.RemoveIcon();
  networkIcon_.Release();
}

void StatusNetworkHost::Listening(unsigned short port) {
  // Asked for port 0, the caller cannot know the kernel's choice otherwise;
  // a named port stays silent, as it always was.
  if (window_.App().UdpPort() == 0) {
    std::fprintf(stderr, win::Tr("quentor: the status server listens on UDP port %u\n"), static_cast<unsigned>(port));
  }
}

LMDATA StatusNetworkHost::NetworkData() { return window_.NetworkData(); }

MonitorState StatusNetworkHost::State() {
  const Settings& s = window_.CurrentSettings();
  MonitorState state;
  state.running = window_.Running();
  state.warning = window_.WarningState();
  state.taskBar = s.TaskBar.load();
  state.style = s.Style.load();
  state.iconic = s.Iconic.load();
  state.topMost = s.TopMost.load();
  state.noSave = s.NoSave.load();
  state.warnDialog = s.WarnDialog.load();
  state.highMonitor = s.HighMonitor.load();
  return state;
}

int StatusNetworkHost::SetPaused(bool paused) { return window_.SetPaused(paused); }

void StatusNetworkHost::SetHighMonitor(bool high) { window_.SetHighMonitor(high); }

void StatusNetworkHost::ShowError(const std::string& text) {
  lastError_ = text;
  window_.ShowMessage(win::Tr(text.c_str()), MessageKind::Error);
}

// The server asks for the exit only after a failure it has just shown.
void StatusNetworkHost::RequestExit() {
  const int port = window_.App().UdpPort();
  std::string cause = win::Tr("the UDP status server failed");
  if (lastError_ == kMsgBindFailed) {
    cause = win::Format(win::Tr("cannot start: UDP port %d cannot be bound (another program uses it, or "
                                "NetworkBind names no address of this machine)"),
                        port);
  } else if (lastError_ == kMsgSocketInitFailed) {
    cause = win::Tr("cannot start: the socket library of the UDP status server cannot be started");
  } else if (lastError_ == kMsgThreadCreateFailed) {
    cause = win::Tr("cannot start: the UDP status server's thread cannot be created");
  } else if (lastError_ == kMsgSelectFailed) {
    cause = win::Format(win::Tr("the UDP status server on port %d stopped: waiting for requests failed"), port);
  }
  window_.RecordFailure(cause);
  window_.RequestExit();
}
