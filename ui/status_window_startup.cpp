// Start-up (OnCreate) and shutdown (OnDestroy) of the status window, and the
// exit request.
#include <cstdio>
#include <string>

#include "monitor/message_texts.h"
#include "monitor/settings.h"
#include "platform/ports/device_namespace.h"
#include "platform/ports/port_access_problem.h"
#include "platform/sync/named_mutex.h"
#include "platform/system/translate.h"
#include "ui/monitor_app.h"
#include "ui/os_info.h"
#include "ui/status_window.h"
#include "platform/system/translate.h"

namespace {

// The marker of a running monitor. It is never waited on: its existence is
// what counts.
constexpr const char kInstanceMutexName[] = "_VANTRELL_";

std::string IdentityLine(const SensorModule& module) {
  return std::string(module.GetName()) + " " + module.GetVersion() + " " + module.GetMaker();
}

}  // namespace

int StatusWindow::OnCreate() {
  if (DialogBase::OnCreate() == -1) {
    app_.Profile().CommitBatch();
    return -1;
  }

  // The profile's writes so far (the constructor's included) go out as one,
  // before any thread starts and also when start-up fails.
  auto commitProfile = [this] { app_.Profile().CommitBatch(); };
  auto fail = [this, &commitProfile] {
    commitProfile();
    startupFailed_ = 1;
    return -1;
  };

  std::string why;
  if (!app_.RunIntegrityCheck(why)) {
    std::fprintf(stderr, win::Tr("quentor: integrity self-check failed: %s\n"), why.c_str());
    return fail();
  }
  if (!CheckSingleInstance()) return fail();

  SetMonitorPriority(settings_.HighMonitor.load());
  CheckProfileVersion();

  bool probeDevice = false;
  if (!CheckOperatingSystem(probeDevice)) {
    RecordFailure(win::Tr("cannot start: the operating system cannot be identified"));
    return fail();
  }
  if (probeDevice && !ProbePortAccess()) return fail();

  ConfigureSensors();
  chipsNotice_ = CheckChipsAnswer();
  RecordIdentities();
  commitProfile();

  // Each start reports its own failure; a thread that cannot be created also
  // requests the exit, and the window then closes with the normal shutdown.
  StartMeasurement();
  StartAnimation();
  LoadNetworkSettings(settings_, app_.Profile());
  if (settings_.Network.load() != 0) StartNetwork();
  // The chips' box waits for the message loop: an autostarted monitor
  // measures, logs and serves while nobody has answered it yet.
  if (!chipsNotice_.empty() && !PostMessage(WM_CHIPSNOTICE)) ShowChipsNotice();
  return 0;
}

bool StatusWindow::CheckSingleInstance() {
  if (win::NamedMutex::Open(kInstanceMutexName) != nullptr) {  // closed at once
    foundRunningMonitor_ = true;
    return false;
  }
  // Two monitors starting at the same moment both find no mutex; the one
  // whose create finds it existing is the second and ends as well.
  bool alreadyExisted = false;
  instanceMutex_ = win::NamedMutex::Create(kInstanceMutexName, false, &alreadyExisted);
  if (instanceMutex_ == nullptr) return false;
  if (alreadyExisted) {
    instanceMutex_.reset();
    foundRunningMonitor_ = true;
    return false;
  }
  return true;
}

void StatusWindow::CheckProfileVersion() {
  if (IsProfileVersionCurrent(app_.Profile())) return;
  ShowMessage(win::Tr(msg::kReadDocumentation), MessageKind::Information);
  ResetWindowProfile(app_.Profile());
  ShowMessage(win::Tr(msg::kWindowInfoReset), MessageKind::Information);
}

bool StatusWindow::CheckOperatingSystem(bool& probeDevice) {
  OsInfo os;
  const std::string description = os.GetDescription();
  if (description.empty()) {
    ShowMessage(win::Tr(msg::kVersionInfoFailed), MessageKind::Error);
    return false;
  }
  UpdateProfileText(app_.Profile(), "OSType", description);
  // Windows NT and Linux both refuse port instructions without a grant.
  probeDevice = os.IsWinNT() == 1 || os.IsLinux() == 1;
  return true;
}

bool StatusWindow::ProbePortAccess() {
  auto device = win::CreateFileA(win::kQuengatePath, win::GENERIC_READ, 0, nullptr,
                                 win::OPEN_EXISTING, win::FILE_ATTRIBUTE_NORMAL, nullptr);
  if (device == nullptr) {
    // The box is the program's word; the cause is for whoever fixes it: the
    // roads to the ports as the port bus found them, else (a simulated board
    // without its driver) the program's one line when it ends. The next steps
    // the backend knows go into the box, below the driver's message where a
    // driver is involved, in its place where none is.
    const std::string cause = win::PortAccessProblem();
    const win::PortAccessAdvice advice = win::GetPortAccessAdvice();
    if (!cause.empty()) {
      std::fprintf(stderr, "quentor: %s\n", cause.c_str());
    } else if (advice.driverInvolved) {
      RecordFailure(win::Tr(
          "cannot start: the sensor chips cannot be reached (the port-access service is not "
          "running)"));
    } else {
      RecordFailure(win::Tr("cannot start: no sensor chip to read"));
    }
    std::string box = win::Tr(msg::kDriverNotRunning);
    if (!advice.text.empty()) {
      box = advice.driverInvolved ? box + "\n\n" + advice.text : advice.text;
    }
    ShowMessage(box.c_str(), MessageKind::Information);
    return false;
  }
  return true;  // the handle closes here; the right to the ports stays
}

void StatusWindow::ConfigureSensors() {
  const unsigned char addresses[2] = {settings_.Port0LM75.load(), settings_.Port1LM75.load()};
  for (int i = 0; i < 2; ++i) {
    if (lm75_[i].Lock().Open() == 1) {
      lm75_[i].Configure(settings_.AddrLM75.load(), addresses[i]);
    } else {
      // The module keeps its defaults and no handle: it is never read.
      ShowMessage(win::Tr(msg::kSmbusLockFailed), MessageKind::Information);
    }
  }
  lm78_.SetPort(settings_.PortLM78.load());
  lm78_.SetDivisors(static_cast<signed char>(settings_.DivisorFan1.load()),
                    static_cast<signed char>(settings_.DivisorFan2.load()),
                    static_cast<signed char>(settings_.DivisorFan3.load()));
}

void StatusWindow::RecordIdentities() {
  // LM75 #1 has the same identity as #0 and is not recorded.
  UpdateProfileText(app_.Profile(), "LibLM75", IdentityLine(lm75_[0]));
  UpdateProfileText(app_.Profile(), "LibLM78", IdentityLine(lm78_));
}

void StatusWindow::OnDestroy() {
  DialogBase::OnDestroy();
  if (settings_.Network.load() != 0) StopNetwork();
  StopMeasurement();
  StopAnimation();
  lm75_[0].Lock().Close();
  lm75_[1].Lock().Close();
  if (startupFailed_ == 0) {
    SaveAtExit();
    instanceMutex_.reset();
  }
}

void StatusWindow::RecordFailure(const std::string& cause) {
  std::lock_guard<std::mutex> hold(failureLock_);
  if (failureCause_.empty()) failureCause_ = cause;
}

std::string StatusWindow::FailureCause() const {
  std::lock_guard<std::mutex> hold(failureLock_);
  return failureCause_;
}

bool StatusWindow::RequestExit() {
  // Set first: a cycle waiting for the SMBus lock gives up at once, so that
  // the WM_CLOSE behind it is reached.
  exitRequested_ = true;
  return win::PostMessage(win::AfxGetMainWnd(), win::WM_CLOSE, 0, 0);
}
