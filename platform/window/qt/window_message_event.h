// Internal to platform/window/qt/: not for code outside this subsystem.
// A posted window message (PostMessage) travelling through Qt's event queue
// to the window thread, where the window's dialog object dispatches it.
// Qt delivers posted events in every event loop, the nested ones of message
// boxes, menus and modal dialogs included, which is what keeps a window's
// messages flowing behind a box as on Windows.
#pragma once

#include <QEvent>

#include "platform/win_types.h"

namespace win::qt {

class WindowMessageEvent final : public QEvent {
 public:
  WindowMessageEvent(UINT msg, WPARAM wParam, LPARAM lParam)
      : QEvent(Type()), msg_(msg), wParam_(wParam), lParam_(lParam) {}

  static QEvent::Type Type() {
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
  }

  UINT Msg() const { return msg_; }
  WPARAM WParam() const { return wParam_; }
  LPARAM LParam() const { return lParam_; }

 private:
  UINT msg_;
  WPARAM wParam_;
  LPARAM lParam_;
};

// Windows packs client coordinates into lParam as two signed 16-bit words.
constexpr LPARAM MakePointLParam(int x, int y) {
  return static_cast<LPARAM>((static_cast<unsigned>(x) & 0xFFFFu) |
                             ((static_cast<unsigned>(y) & 0xFFFFu) << 16));
}

}  // namespace win::qt
