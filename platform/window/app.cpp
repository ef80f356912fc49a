// The application object (CWinApp) and the framework's global look-ups.
#include <atomic>

#include "platform/window/window_registry.h"
#include "platform/window/window_system.h"

namespace win {

namespace {
std::atomic<AppBase*> gApp{nullptr};
}

AppBase::AppBase() {
  // Only one application object per process; a later one replaces the first
  // (tests construct one per case).
  gApp = this;
}

AppBase::~AppBase() {
  AppBase* self = this;
  gApp.compare_exchange_strong(self, nullptr);
}

AppBase* AfxGetApp() { return gApp.load(); }

HWND AfxGetMainWnd() {
  AppBase* app = gApp.load();
  if (!app || !app->m_pMainWnd) return nullptr;
  // The registry answers for a window that another thread creates or
  // destroys meanwhile; m_pMainWnd itself is set before any worker starts.
  return detail::WindowOf(app->m_pMainWnd);
}

}  // namespace win
