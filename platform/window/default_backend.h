// Internal to platform/window/: not for code outside this subsystem.
// The backend that the window system falls back to when a program installs
// none (a test or tool that never calls SetBackend): defined by the headless
// backend, so that the interface never includes a backend's header.
#pragma once

#include <memory>

#include "platform/window/window_system.h"

namespace win::detail {

// A quiet headless backend whose window thread is the first thread to ask.
std::unique_ptr<Backend> MakeDefaultBackend();

}  // namespace win::detail
