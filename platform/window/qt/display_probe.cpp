// Whether the Qt backend can open a display, asked before any Qt object
// exists. Qt itself would print a warning and abort on a missing display, so
// the X connection is tried directly through libxcb (which Qt's xcb platform
// plugin loads anyway), looked up at run time so that the probe costs nothing
// when Qt is never used.
#include <dlfcn.h>

#include <cstdlib>
#include <cstring>
#include <string_view>

#include "platform/window/qt/qt_backend.h"

namespace win {
namespace {

bool XServerAccepts(const char* display) {
  void* lib = dlopen("libxcb.so.1", RTLD_LAZY | RTLD_LOCAL);
  if (lib == nullptr) return false;
  using ConnectFn = void* (*)(const char*, int*);
  using HasErrorFn = int (*)(void*);
  using DisconnectFn = void (*)(void*);
  auto connect = reinterpret_cast<ConnectFn>(dlsym(lib, "xcb_connect"));
  auto hasError = reinterpret_cast<HasErrorFn>(dlsym(lib, "xcb_connection_has_error"));
  auto disconnect = reinterpret_cast<DisconnectFn>(dlsym(lib, "xcb_disconnect"));
  bool ok = false;
  if (connect != nullptr && hasError != nullptr && disconnect != nullptr) {
    void* conn = connect(display, nullptr);
    // xcb_connect never returns null: a failed connection is an error object
    // that must still be disconnected.
    ok = conn != nullptr && hasError(conn) == 0;
    if (conn != nullptr) disconnect(conn);
  }
  dlclose(lib);
  return ok;
}

}  // namespace

bool QtDisplayReachable() {
  const char* platform = std::getenv("QT_QPA_PLATFORM");
  if (platform != nullptr && *platform != '\0') {
    std::string_view name(platform);
    name = name.substr(0, name.find(':'));
    if (name == "offscreen" || name == "minimal") return true;
    if (name != "xcb") return false;  // only the X11 platform is supported
  }
  const char* display = std::getenv("DISPLAY");
  if (display == nullptr || *display == '\0') return false;
  return XServerAccepts(display);
}

}  // namespace win
