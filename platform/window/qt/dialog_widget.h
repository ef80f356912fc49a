// Internal to platform/window/qt/: not for code outside this subsystem.
// The Qt widget of a dialog window: turns Qt's events into the window
// messages that the dialog object handles (WM_COMMAND for buttons, Escape
// and Enter; WM_SYSCOMMAND for the close button; WM_SIZE on minimise and
// restore; WM_LBUTTONDBLCLK and WM_RBUTTONDBLCLK anywhere but on the
// buttons; posted messages). A single right click, or the menu key, opens the
// window-menu stand-in (see QtWindow::OpenSystemMenu).
#pragma once

#include <QTimer>
#include <QWidget>

namespace win::qt {

class QtWindow;

class DialogWidget final : public QWidget {
 public:
  explicit DialogWidget(QtWindow& window);
  // The window object is going away: no more messages from this widget.
  void Detach();

  // Messages dispatched from inside one of this widget's event handlers;
  // the window is not deleted under a running handler.
  int HandlerDepth() const { return depth_; }
  // Drops the mouse and keyboard input of the controls while the window is
  // disabled; installed on every control.
  bool eventFilter(QObject* watched, QEvent* e) override;

 protected:
  bool event(QEvent* e) override;
  void customEvent(QEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void contextMenuEvent(QContextMenuEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void closeEvent(QCloseEvent* e) override;
  void changeEvent(QEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void showEvent(QShowEvent* e) override;

 private:
  QtWindow* window_;
  QTimer systemMenuTimer_;  // waits out a possible second right click
  QPoint systemMenuAt_;
  bool rightPressIsDouble_ = false;
  int depth_ = 0;
};

}  // namespace win::qt
