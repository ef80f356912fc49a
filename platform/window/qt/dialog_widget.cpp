/*
 * Translates the Qt events of a dialog's top-level widget into window messages and passes them to
 * QtWindow::Deliver, or opens the window menu through OpenSystemMenu. User input is dropped while
 * the window's input is disabled, both for the widget itself and for the controls it filters.
 * Posted messages take the same route, arriving as custom events. Right clicks share a timer and a
 * flag between press, release and double click, so that one click opens the menu and two do not.
 * After Detach the widget may still receive events, but none reaches the window.
 */
#include "platform/window/qt/dialog_widget.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPushButton>
#include <QResizeEvent>
#include <QWindowStateChangeEvent>

#include "platform/window/qt/qt_window.h"
#include "platform/window/qt/window_message_event.h"

namespace win::qt {
namespace {

// Key-state bits of the mouse messages' wParam.
constexpr WPARAM MK_LBUTTON = 0x0001;
constexpr WPARAM MK_RBUTTON = 0x0002;
constexpr WPARAM MK_SHIFT = 0x0004;
constexpr WPARAM MK_CONTROL = 0x0008;

// For a press or double click, buttons() already includes the button that caused the event: a left
// double click with Shift gives 0x0001 | 0x0004 = 0x0005.
WPARAM KeyState(const QMouseEvent* e) {
  WPARAM flags = 0;
  if (e->buttons() & Qt::LeftButton) flags |= MK_LBUTTON;
  if (e->buttons() & Qt::RightButton) flags |= MK_RBUTTON;
  if (e->modifiers() & Qt::ShiftModifier) flags |= MK_SHIFT;
  if (e->modifiers() & Qt::ControlModifier) flags |= MK_CONTROL;
  return flags;
}

LPARAM ClientPoint(const QMouseEvent* e) {
  const QPoint p = e->position().toPoint();
  return MakePointLParam(p.x(), p.y());
}

}  // namespace

DialogWidget::DialogWidget(QtWindow& window) : QWidget(nullptr, Qt::Window), window_(&window) {
  systemMenuTimer_.setSingleShot(true);
  QObject::connect(&systemMenuTimer_, &QTimer::timeout, this,
                   [this] {
                     if (window_ != nullptr) window_->OpenSystemMenu(systemMenuAt_);
                   });
}

void DialogWidget::Detach() {
  window_ = nullptr;
  // A right click still waiting for its double-click interval must not open a menu for a window
  // that is gone.
  systemMenuTimer_.stop();
}

namespace {

// Close, resize, paint and custom events are not listed, so they still pass while input is
// disabled; closeEvent makes its own check.
bool IsUserInput(const QEvent* e) {
  switch (e->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ContextMenu:
    case QEvent::Shortcut:
    case QEvent::ShortcutOverride:
      return true;
    default:
      return false;
  }
}

}  // namespace

bool DialogWidget::eventFilter(QObject* watched, QEvent* e) {
  // Returning true ends the event before the control sees it. BuildControls installs this filter
  // on the controls, whose events do not come through event() below.
  if (window_ != nullptr && window_->InputDisabled() && IsUserInput(e)) return true;
  return QWidget::eventFilter(watched, e);
}

bool DialogWidget::event(QEvent* e) {
  if (window_ != nullptr && window_->InputDisabled() && IsUserInput(e)) return true;
  // depth_ stays above zero while a handler runs, including one that starts a nested event loop
  // and re-enters here. It is written again after the base call, so the widget must not be deleted
  // within that call.
  ++depth_;
  const bool handled = QWidget::event(e);
  --depth_;
  return handled;
}

void DialogWidget::customEvent(QEvent* e) {
  // The type is checked before the cast, as other custom events may arrive; messages still queued
  // after Detach are dropped.
  if (e->type() != WindowMessageEvent::Type() || window_ == nullptr) return;
  const auto* m = static_cast<WindowMessageEvent*>(e);
  window_->Deliver(m->Msg(), m->WParam(), m->LParam());
}

void DialogWidget::mouseDoubleClickEvent(QMouseEvent* e) {
  e->accept();
  if (window_ == nullptr) return;
  if (e->button() == Qt::LeftButton) {
    window_->Deliver(WM_LBUTTONDBLCLK, KeyState(e), ClientPoint(e));
  } else if (e->button() == Qt::RightButton) {
    // Qt sends press, release, double click, release. The first release has started the menu
    // timer, so it is stopped here, and the flag makes the second release start no new one. Both
    // come before Deliver, whose handler may run its own loop and receive that release.
    systemMenuTimer_.stop();
    rightPressIsDouble_ = true;
    window_->Deliver(WM_RBUTTONDBLCLK, KeyState(e), ClientPoint(e));
  }
}

void DialogWidget::mousePressEvent(QMouseEvent* e) {
  if (e->button() == Qt::RightButton) {
    // Clears a flag left over from a double click whose release never arrived, which would
    // otherwise swallow this click's menu; a menu still pending from an earlier click is dropped
    // too.
    rightPressIsDouble_ = false;
    systemMenuTimer_.stop();
  }
  e->accept();
}

void DialogWidget::mouseReleaseEvent(QMouseEvent* e) {
  if (e->button() == Qt::RightButton) {
    if (rightPressIsDouble_) {
      rightPressIsDouble_ = false;
    } else {
      // A single right click opens the window menu, once it is clear that
      // no second click (a right double click minimises) follows.
      systemMenuAt_ = e->globalPosition().toPoint();
      // The interval counts from the release; a further right press or a double click within it
      // stops the timer.
      systemMenuTimer_.start(QApplication::doubleClickInterval());
    }
  }
  e->accept();
}

void DialogWidget::contextMenuEvent(QContextMenuEvent* e) {
  // The mouse route is the single right click above; this is the menu key
  // and Shift+F10, which open the window menu at the window's corner as
  // Alt+Space does on Windows.
  if (e->reason() == QContextMenuEvent::Keyboard && window_ != nullptr) window_->OpenSystemMenu(mapToGlobal(QPoint(0, 0)));
  e->accept();
}

void DialogWidget::keyPressEvent(QKeyEvent* e) {
  if (window_ == nullptr) return;
  const int key = e->key();
  // Only a bare Escape cancels; with a modifier held the key goes on to the base class.
  if (key == Qt::Key_Escape && e->modifiers() == Qt::NoModifier) {
    window_->Deliver(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    return;
  }
  if (key == Qt::Key_Space && (e->modifiers() & Qt::AltModifier)) {
    window_->OpenSystemMenu(mapToGlobal(QPoint(0, 0)));
    return;
  }
  if (key == Qt::Key_Return || key == Qt::Key_Enter) {
    // The dialog manager's Enter: the focused push button, else the default
    // push button, else IDOK.
    if (auto* focused = qobject_cast<QPushButton*>(focusWidget())) {
      // The click goes through the button's clicked signal, which BuildControls turns into
      // WM_COMMAND, so no command is delivered here as well.
      focused->animateClick();
      return;
    }
    for (QPushButton* b : findChildren<QPushButton*>()) {
      // A disabled default button is passed over, and Enter then falls through to IDOK.
      if (b->isDefault() && b->isEnabled()) {
        b->animateClick();
        return;
      }
    }
    window_->Deliver(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    return;
  }
  QWidget::keyPressEvent(e);
}

void DialogWidget::closeEvent(QCloseEvent* e) {
  // The window manager's close button: on Windows the close box sends
  // SC_CLOSE, whose default handling closes the dialog as cancel does.
  e->ignore();
  // The event is ignored first, so Qt does not hide the widget by itself; whether the dialog
  // closes is up to the handling of SC_CLOSE.
  if (window_ != nullptr && !window_->InputDisabled()) window_->Deliver(WM_SYSCOMMAND, SC_CLOSE, 0);
}

void DialogWidget::changeEvent(QEvent* e) {
  if (e->type() == QEvent::WindowStateChange && window_ != nullptr) {
    const auto* change = static_cast<QWindowStateChangeEvent*>(e);
    // Old and new state are compared on the minimised bit alone, so changes such as maximising
    // send nothing from here. TakeUnaskedRestore is consulted only for a restore that comes from
    // the window system; when it returns true, no SIZE_RESTORED is sent.
    const bool was = change->oldState() & Qt::WindowMinimized;
    const bool now = isMinimized();
    if (now && !was) {
      window_->Deliver(WM_SIZE, SIZE_MINIMIZED, 0);
    } else if (was && !now && !(e->spontaneous() && window_->TakeUnaskedRestore())) {
      window_->Deliver(WM_SIZE, SIZE_RESTORED, MakePointLParam(width(), height()));
    }
  }
  QWidget::changeEvent(e);
}

void DialogWidget::resizeEvent(QResizeEvent* e) {
  // Sizes that the program sets are reported by QtWindow::Move itself.
  if (window_ != nullptr && e->spontaneous() && !isMinimized() && e->size() != e->oldSize()) {
    // Reached only for a real size change made by the window system while not minimised, so a
    // resize by the program is not reported twice.
    window_->Deliver(WM_SIZE, SIZE_RESTORED, MakePointLParam(e->size().width(), e->size().height()));
  }
  QWidget::resizeEvent(e);
}

void DialogWidget::showEvent(QShowEvent* e) {
  // A spontaneous show comes from the window system, for instance when a minimised window returns;
  // only a show by the program calls AboutToMap, ahead of the base handler.
  if (!e->spontaneous() && window_ != nullptr) window_->AboutToMap();
  QWidget::showEvent(e);
}

}  // namespace win::qt
