// Internal to platform/window/qt/: not for code outside this subsystem.
// Icon pictures of the resource tables (win::Icon, ARGB) as Qt images.
#pragma once

#include <QIcon>
#include <QImage>

#include "platform/window/resources.h"

namespace win::qt {

// A deep copy of the pixels; a null image for an empty or inconsistent icon.
// Safe on any thread (a QImage is plain memory), unlike QPixmap and QIcon.
QImage ImageOf(const Icon& icon);

// Window thread only.
QIcon QIconOf(const QImage& image);

}  // namespace win::qt
