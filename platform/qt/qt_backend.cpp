// The Qt 6 Widgets backend: owns the QApplication and hands out the windows,
// message boxes, popup menus and notification-area icons.
#include <QApplication>
#include <QCursor>
#include <QThread>

#include <memory>

#include "platform/qt_backend.h"

namespace win {
namespace {

class QtBackend final : public Backend {
 public:
  // QApplication keeps the reference to argc and uses argv, so both must stay valid as long as
  // this object lives.
  QtBackend(int& argc, char** argv) : app_(argc, argv) {}

  const char* Name() const override { return "qt"; }

  std::unique_ptr<Window> CreateDialogWindow(DialogBase&, const DialogTemplate&, HWND) override {
    return nullptr;
  }
  int ShowMessageBox(HWND, const std::string&, const std::string&, UINT) override { return 0; }
  UINT TrackPopup(const PopupMenu&, UINT, Point, HWND) override { return 0; }
  bool NotifyIcon(DWORD, const NOTIFYICONDATA&) override { return false; }
  Point GetCursorPos() const override {
    // QCursor::pos gives global screen coordinates, not ones relative to a window.
    const QPoint p = QCursor::pos();
    return Point{p.x(), p.y()};
  }
  int GetSystemMetrics(int) const override { return 0; }
  // The window thread is the one that constructed app_, so CreateQtBackend has to be called on the
  // thread that will run the user interface.
  bool IsWindowThread() const override { return QThread::currentThread() == app_.thread(); }

 private:
  QApplication app_;
};

}  // namespace

std::unique_ptr<Backend> CreateQtBackend(int& argc, char** argv) {
  return std::make_unique<QtBackend>(argc, argv);
}

}  // namespace win
