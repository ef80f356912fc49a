// Internal to platform/window/qt/: not for code outside this subsystem.
// What the windows, menus, boxes and icons of the Qt backend share: the
// frame metrics of the window manager and the registry of what is open, which
// the state report (state_report.h) reads. Window thread only.
#pragma once

#include <QMenu>
#include <QMessageBox>
#include <QPointer>

#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/window/qt/frame_metrics.h"

namespace win::qt {

class QtWindow;
class TrayIcons;

struct OpenMenuItem {
  unsigned id = 0;
  std::string text;
  bool separator = false;
  bool checked = false;
  QAction* action = nullptr;
};

struct OpenMenu {
  QPointer<QMenu> menu;
  std::string kind;  // "popup" or "system"
  std::vector<OpenMenuItem> items;
};

struct BackendContext {
  FrameMetrics frames;
  std::vector<QtWindow*> windows;           // in creation order
  std::vector<OpenMenu*> menus;             // innermost last
  std::vector<QPointer<QMessageBox>> boxes;  // innermost last
  std::map<const QMessageBox*, QtWindow*> boxOwners;  // of the open boxes; nullptr: none
  // The frame that the window manager last drew around a box (its frame may
  // differ from a dialog's): the next box is placed with it from the start.
  std::optional<FrameMargins> boxFrame;
  TrayIcons* trays = nullptr;

  // False once the window has gone: the owner of a box or dialog may be
  // destroyed while that one runs its loop.
  bool IsOpen(const QtWindow* window) const {
    return std::find(windows.begin(), windows.end(), window) != windows.end();
  }
};

}  // namespace win::qt
