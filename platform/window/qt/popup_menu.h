// Internal to platform/window/qt/: not for code outside this subsystem.
// TrackPopupMenu on the Qt backend: the menu opens with its top-left corner
// at the point (moved inside the screen where needed), checked items carry a
// check mark, and the call returns the chosen id, or 0 when dismissed.
// Window thread only.
#pragma once

#include "platform/window/qt/backend_context.h"
#include "platform/window/window_system.h"

namespace win::qt {

UINT RunPopupMenu(BackendContext& context, const PopupMenu& menu, Point at);

}  // namespace win::qt
