#include "ui/monitor_app.h"

#include <memory>

#include "ui/status_window.h"

MonitorApp::MonitorApp(win::HINSTANCE module) : module_(module) {}

MonitorApp::~MonitorApp() = default;

bool MonitorApp::RunIntegrityCheck(std::string& why) const {
  return !integrityCheck_ || integrityCheck_(why);
}

bool MonitorApp::RequestExit() {
  std::lock_guard<std::mutex> hold(windowLock_);
  return window_ != nullptr && window_->RequestExit();
}

bool MonitorApp::InitInstance() {
  // The framework's three-dimensional look of dialog controls is the only look
  // the backends have.
  auto window = std::make_unique<StatusWindow>(*this);
  // Every thread that asks for the main window gets the status window.
  m_pMainWnd = window.get();
  {
    std::lock_guard<std::mutex> hold(windowLock_);
    window_ = window.get();
  }
  if (windowHook_) windowHook_(*window);
  const int result = window->DoModal();
  startupFailed_ = result == -1 || window->StartupFailed() != 0;
  failureCause_ = window->FailureCause();
  foundRunningMonitor_ = window->FoundRunningMonitor();
  {
    std::lock_guard<std::mutex> hold(windowLock_);
    window_ = nullptr;
  }
  m_pMainWnd = nullptr;
  window.reset();
  return false;
}
