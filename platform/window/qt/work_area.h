// Internal to platform/window/qt/: not for code outside this subsystem.
// Where boxes and dialogs may stand: inside the work area (the screen less
// the panels that the window manager reserves, _NET_WORKAREA) of the screen
// their owner is on, frame included. Windows moves a box or a centred dialog
// that would cross the edge of the screen back onto it; Qt does the same for
// the client area only, before it knows the frame, and so leaves the caption
// bar above the screen when the owner stands in a corner.
#pragma once

#include <QRect>

class QWidget;

namespace win::qt {

// The work area of the screen that owner is on (the primary screen without
// an owner, or when it cannot be told).
QRect WorkAreaOf(const QWidget* owner);

// frame moved as little as needed to lie inside area; a frame larger than the
// area keeps its top-left corner on the area's, so its caption bar is seen.
QRect KeepInside(QRect frame, const QRect& area);

}  // namespace win::qt
