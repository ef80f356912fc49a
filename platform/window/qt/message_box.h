// Internal to platform/window/qt/: not for code outside this subsystem.
// MessageBoxA on the Qt backend. Window thread only.
#pragma once

#include <cstdint>
#include <string>

#include "platform/window/qt/backend_context.h"
#include "platform/win_types.h"

namespace win::qt {

class QtWindow;

// Shows the box and waits in a nested event loop until it closes; returns
// IDOK or IDCANCEL. The owner takes no input meanwhile (EnableWindow), but
// its posted messages, the other windows and the notification-area icons go
// on working, as behind a Windows message box.
int RunMessageBox(BackendContext& context, QtWindow* owner, const std::string& text,
                  const std::string& title, UINT type);

// The window manager has set new frame extents on the X window: when it is an
// open box, the box is placed again with the frame it really has. False when
// the window is no box of ours.
bool BoxFrameChanged(BackendContext& context, std::uint32_t window);

}  // namespace win::qt
