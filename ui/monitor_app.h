// MonitorApp: the application object. InitInstance constructs the status
// window, makes it the main window, runs it as a modal dialog and destroys it.
//
// Beyond the framework's application class it carries what the program's
// entry point chooses for the run (the Windows program had none of these; on
// Windows they came from the module itself): the resource module, the
// integrity self-check, and whether start-up failed (the exit status).
#pragma once

#include <functional>
#include <mutex>
#include <string>

#include "platform/window/resources.h"
#include "platform/window/window_system.h"

class StatusWindow;

class MonitorApp : public win::AppBase {
 public:
  // module: the program's resources (ui/resources.h). The profile must be set
  // with SetProfile before InitInstance.
  explicit MonitorApp(win::HINSTANCE module);
  ~MonitorApp() override;

  // Runs the status window to its end; returns false, as the framework expects
  // of a dialog-based program.
  bool InitInstance() override;

  win::HINSTANCE Module() const { return module_; }

  // The integrity self-check of the program file, step 2 of OnCreate: true
  // when start-up may go on; on false, why says what failed (one line for
  // standard error). Default: passes (an unstamped test program).
  using IntegrityCheck = std::function<bool(std::string& why)>;
  void SetIntegrityCheck(IntegrityCheck check) { integrityCheck_ = std::move(check); }
  bool RunIntegrityCheck(std::string& why) const;

  // Called with the status window before it is created (the program hooks its
  // headless value lines here).
  void SetWindowHook(std::function<void(StatusWindow&)> hook) { windowHook_ = std::move(hook); }

  // The UDP port of the status server (10005; --udp-port chooses another, so
  // that several monitors and tests can run side by side).
  void SetUdpPort(unsigned short port) { udpPort_ = port; }
  unsigned short UdpPort() const { return udpPort_; }

  // After InitInstance: true when the status window's start-up failed.
  bool StartupFailed() const { return startupFailed_; }
  // After InitInstance: why start-up failed or the run had to end, in plain
  // words (StatusWindow::RecordFailure); empty after a normal run.
  const std::string& FailureCause() const { return failureCause_; }

  // The exit request from outside the window (SIGINT, SIGTERM): the status
  // window's RequestExit. False while there is no window to close (before it
  // is created, after it is gone); the caller may try again. Any thread.
  bool RequestExit();

  // After InitInstance: true when start-up failed because another monitor
  // runs in the same namespace of named objects.
  bool FoundRunningMonitor() const { return foundRunningMonitor_; }

 private:
  win::HINSTANCE module_;
  IntegrityCheck integrityCheck_;
  std::function<void(StatusWindow&)> windowHook_;
  unsigned short udpPort_ = 10005;
  bool startupFailed_ = false;
  std::string failureCause_;
  bool foundRunningMonitor_ = false;
  std::mutex windowLock_;           // guards window_ against RequestExit
  StatusWindow* window_ = nullptr;  // while InitInstance runs it
};
