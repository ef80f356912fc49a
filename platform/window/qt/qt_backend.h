// Interface of the platform layer: code above the layer may include this header.
// The Qt 6 Widgets backend of the window system (platform/window/window_system.h).
//
// The program asks QtDisplayReachable() first and installs the backend with
//   win::SetBackend(win::CreateQtBackend(argc, argv));
// when it answers true; otherwise it runs headless. The backend owns the
// process's QApplication, so it must be created on the thread that is to be
// the window thread, once per process, and before any window exists.
//
// Available only in builds with QUENTOR_WITH_QT; the target q_platform_qt
// defines QUENTOR_HAVE_QT_BACKEND=1 for everything that links it.
#pragma once

#include <memory>

#include "platform/window/window_system.h"

namespace win {

// Builds the QApplication (argc and argv as for its constructor: Qt's own
// options such as -display are taken out of them) and the backend over it.
std::unique_ptr<Backend> CreateQtBackend(int& argc, char** argv);

// True when a display can be opened: the X server named by DISPLAY accepts a
// connection, or QT_QPA_PLATFORM names a platform that needs none
// (offscreen, minimal). Prints nothing either way.
bool QtDisplayReachable();

}  // namespace win
