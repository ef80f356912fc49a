#include "platform/window/qt/work_area.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace win::qt {

QRect WorkAreaOf(const QWidget* owner) {
  const QScreen* screen = owner != nullptr ? owner->screen() : nullptr;
  if (screen == nullptr) screen = QGuiApplication::primaryScreen();
  return screen != nullptr ? screen->availableGeometry() : QRect();
}

QRect KeepInside(QRect frame, const QRect& area) {
  if (area.isEmpty()) return frame;
  // Right and bottom first, then left and top: when the frame does not fit,
  // its top-left corner (the caption bar and the system menu) wins.
  const int right = area.x() + area.width();
  const int bottom = area.y() + area.height();
  if (frame.x() + frame.width() > right) frame.moveLeft(right - frame.width());
  if (frame.y() + frame.height() > bottom) frame.moveTop(bottom - frame.height());
  frame.moveLeft(std::max(frame.x(), area.x()));
  frame.moveTop(std::max(frame.y(), area.y()));
  return frame;
}

}  // namespace win::qt
