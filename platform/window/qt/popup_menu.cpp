#include "platform/window/qt/popup_menu.h"

#include <QMenu>

#include <algorithm>

namespace win::qt {

UINT RunPopupMenu(BackendContext& context, const PopupMenu& menu, Point at) {
  // No parent: a menu belonging to a disabled window (one behind a message
  // box) would be disabled with it.
  QMenu qmenu;
  OpenMenu open;
  open.menu = &qmenu;
  open.kind = "popup";
  for (const MenuItem& item : menu.items) {
    OpenMenuItem entry;
    entry.id = item.id;
    entry.text = item.text;
    entry.checked = item.checked;
    if (item.separator || item.id == 0) {
      entry.separator = true;
      entry.action = qmenu.addSeparator();
    } else {
      entry.action = qmenu.addAction(QString::fromUtf8(item.text.c_str()));
      // Only the checked items are checkable: an unchecked switch shows no
      // box, just as a Windows menu shows nothing beside it.
      entry.action->setCheckable(item.checked);
      entry.action->setChecked(item.checked);
    }
    open.items.push_back(entry);
  }
  context.menus.push_back(&open);
  QAction* chosen = qmenu.exec(QPoint(at.x, at.y));
  context.menus.erase(std::remove(context.menus.begin(), context.menus.end(), &open), context.menus.end());
  if (chosen == nullptr) return 0;
  for (const OpenMenuItem& entry : open.items) {
    if (entry.action == chosen && !entry.separator) return entry.id;
  }
  return 0;
}

}  // namespace win::qt
