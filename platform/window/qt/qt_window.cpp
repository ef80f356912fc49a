#include "platform/window/qt/qt_window.h"

#include <QAbstractButton>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QScreen>
#include <QTimer>
#include <QWindow>

#include <algorithm>

#include "platform/window/qt/dialog_widget.h"
#include "platform/window/qt/icon_image.h"
#include "platform/system/translate.h"
#include "platform/window/qt/window_message_event.h"
#include "platform/window/qt/work_area.h"
#include "platform/window/qt/x11_frame.h"

namespace win::qt {
namespace {

constexpr DWORD DS_CENTER = 0x0800;

// The Qt flags stay the same for every style and for top-most; the
// decoration is given to the window manager as Motif hints and top-most as
// _NET_WM_STATE (x11_frame.h), because Qt cannot ask for a border without a
// caption bar, and any change of Qt's flags would rewrite the decoration.
constexpr Qt::WindowFlags kBaseFlags = Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                                       Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                                       Qt::WindowCloseButtonHint;

Decoration DecorationFor(DWORD style) {
  if ((style & WS_CAPTION) == WS_CAPTION) return Decoration::Titled;
  if ((style & (WS_DLGFRAME | WS_BORDER)) != 0 || (style & DS_MODALFRAME) != 0) return Decoration::Bordered;
  return Decoration::None;
}

int LogicalDpi() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  return screen != nullptr ? static_cast<int>(screen->logicalDotsPerInchY() + 0.5) : 96;
}

// The system-menu commands that the window-menu stand-in offers, with the
// texts of Windows' own Japanese system menu (in the user's language).
struct SystemCommand {
  UINT id;
  const char* text;
};
constexpr SystemCommand kRestore{SC_RESTORE, TrNoop("元のサイズに戻す(&R)")};
constexpr SystemCommand kMinimize{SC_MINIMIZE, TrNoop("最小化(&N)")};
constexpr SystemCommand kClose{SC_CLOSE, TrNoop("閉じる(&C)\tAlt+F4")};

}  // namespace

QtWindow::QtWindow(BackendContext& context, DialogBase& owner, const DialogTemplate& tmpl, QtWindow* parent)
    : context_(context),
      owner_(owner),
      templateId_(tmpl.id),
      parent_(parent),
      widget_(new DialogWidget(*this)),
      post_(std::make_shared<PostTarget>()) {
  post_->target = widget_;
  // A font that has every glyph of the texts as the user reads them.
  QString texts = QString::fromUtf8(tmpl.caption != nullptr ? Tr(tmpl.caption) : "");
  for (const ControlTemplate& c : tmpl.controls) texts += QString::fromUtf8(c.text != nullptr ? Tr(c.text) : "");
  font_ = ChooseDialogFont(tmpl.fontFace, tmpl.fontPoints, LogicalDpi(), &fontFamily_, texts);
  units_ = BaseUnitsOf(font_);
  widget_->setFont(font_);
  widget_->setAttribute(Qt::WA_DeleteOnClose, false);
  widget_->setAttribute(Qt::WA_QuitOnClose, false);
  BuildControls(tmpl);

  title_ = tmpl.caption != nullptr ? Tr(tmpl.caption) : "";
  widget_->setWindowTitle(QString::fromUtf8(title_.c_str()));
  style_ = tmpl.style & ~WS_VISIBLE;
  decoration_ = DecorationFor(style_);

  // An owned window is a dialog to X11 as well: Qt gives only dialogs a
  // WM_TRANSIENT_FOR, which keeps them above their owner.
  widget_->setWindowFlags(parent_ != nullptr ? (kBaseFlags & ~Qt::WindowType_Mask) | Qt::Dialog : kBaseFlags);
  // The native window exists from here on, so the hints reach the window
  // manager before the first map and the frame is right from the start.
  widget_->winId();
  if (parent_ != nullptr && parent_->Widget() != nullptr && widget_->windowHandle() != nullptr) {
    widget_->windowHandle()->setTransientParent(parent_->Widget()->windowHandle());
  }
  ApplyDecoration();

  // The template's client area, wider by the room its texts needed
  // (BuildControls): the window never becomes smaller than that.
  const QRect client = MapDialogRect(units_, 0, 0, tmpl.cx, tmpl.cy).adjusted(0, 0, extraWidth_, 0);
  templateClient_ = client.size();
  const QRect origin = MapDialogRect(units_, tmpl.x, tmpl.y, 0, 0);
  const FrameMargins m = Margins();
  const int width = client.width() + m.left + m.right;
  const int height = client.height() + m.top + m.bottom;
  QPoint topLeft = origin.topLeft();
  if ((tmpl.style & DS_CENTER) != 0) {
    QRect area = QGuiApplication::primaryScreen() != nullptr
                     ? QGuiApplication::primaryScreen()->availableGeometry()
                     : QRect(0, 0, width, height);
    if (parent_ != nullptr) {
      const Rect p = parent_->GetWindowRect();
      area = QRect(p.left, p.top, p.Width(), p.Height());
    }
    topLeft = QPoint(area.x() + (area.width() - width) / 2, area.y() + (area.height() - height) / 2);
  } else if (parent_ != nullptr && parent_->Widget() != nullptr) {
    // Owned dialogs are placed relative to the owner's client area.
    topLeft += parent_->Widget()->geometry().topLeft();
  }
  if (parent_ != nullptr || (tmpl.style & DS_CENTER) != 0) {
    // Like a box, a dialog placed by its owner or centred stays whole on the
    // work area of its owner's screen (a window placed by the program, as the
    // status window is from its profile, stays where it is put).
    const QWidget* owner = parent_ != nullptr ? parent_->Widget() : nullptr;
    topLeft = KeepInside(QRect(topLeft, QSize(width, height)), WorkAreaOf(owner)).topLeft();
  }
  PlaceClient(Rect{topLeft.x(), topLeft.y(), topLeft.x() + width, topLeft.y() + height});
  context_.windows.push_back(this);
}

QtWindow::~QtWindow() {
  {
    std::lock_guard<std::mutex> lock(post_->mutex);
    post_->target = nullptr;
  }
  context_.windows.erase(std::remove(context_.windows.begin(), context_.windows.end(), this),
                         context_.windows.end());
  if (loop_ != nullptr) loop_->exit();
  if (widget_ != nullptr) {
    widget_->Detach();
    QCoreApplication::removePostedEvents(widget_, WindowMessageEvent::Type());
    if (widget_->HandlerDepth() > 0) {
      // Destroyed from one of its own handlers: Qt must return first.
      widget_->hide();
      widget_->deleteLater();
    } else {
      delete widget_.data();
    }
  }
}

QWidget* QtWindow::Widget() const { return widget_.data(); }

LRESULT QtWindow::Deliver(UINT msg, WPARAM wParam, LPARAM lParam) { return owner_.Dispatch(msg, wParam, lParam); }

QWidget* QtWindow::FindControl(int id) const {
  const auto it = byId_.find(id);
  return it != byId_.end() ? it->second : nullptr;
}

void QtWindow::SetItemText(int controlId, const std::string& text) {
  QWidget* control = FindControl(controlId);
  if (control == nullptr) return;
  const QString q = QString::fromUtf8(text.c_str());
  if (auto* label = qobject_cast<QLabel*>(control)) {
    label->setText(q);
  } else if (auto* button = qobject_cast<QAbstractButton*>(control)) {
    button->setText(q);
  } else if (auto* group = qobject_cast<QGroupBox*>(control)) {
    group->setTitle(q);
  }
}

std::string QtWindow::GetItemText(int controlId) const { return TextOfControl(FindControl(controlId)); }

std::string QtWindow::TextOfControl(const QWidget* control) {
  QString q;
  if (const auto* label = qobject_cast<const QLabel*>(control)) {
    q = label->text();
  } else if (const auto* button = qobject_cast<const QAbstractButton*>(control)) {
    q = button->text();
  } else if (const auto* group = qobject_cast<const QGroupBox*>(control)) {
    q = group->title();
  }
  return q.toUtf8().toStdString();
}

void QtWindow::SetTitle(const std::string& text) {
  title_ = text;
  if (widget_ != nullptr) widget_->setWindowTitle(QString::fromUtf8(text.c_str()));
}

std::string QtWindow::GetTitle() const { return title_; }

void QtWindow::Show(int swCommand) {
  if (widget_ == nullptr) return;
  switch (swCommand) {
    case SW_HIDE:
      if (widget_->isVisible()) hiddenIconic_ = widget_->isMinimized();
      widget_->hide();
      return;
    case SW_MINIMIZE:
    case SW_SHOWMINIMIZED:
      if (!widget_->isVisible()) iconicAtMap_ = true;
      widget_->showMinimized();
      return;
    case SW_SHOWNORMAL:
    case SW_RESTORE:
      // The commands that Windows restores and activates with.
      iconicAtMap_ = false;
      unaskedRestore_ = false;
      widget_->showNormal();
      Activate();
      return;
    default:
      // SW_SHOW and the other showing commands: a shown window stays as it
      // is, neither raised nor activated nor restored (the measurement pass
      // shows the window this way every cycle); a hidden one comes back in
      // the state it had when it was hidden.
      if (widget_->isVisible()) return;
      if (hiddenIconic_) {
        iconicAtMap_ = true;
        widget_->showMinimized();
        return;
      }
      iconicAtMap_ = false;
      widget_->showNormal();
      Activate();
      return;
  }
}

void QtWindow::Activate() {
  if (widget_ == nullptr || widget_->isMinimized()) return;
  widget_->raise();
  widget_->activateWindow();
}

bool QtWindow::IsVisible() const { return widget_ != nullptr && widget_->isVisible(); }

bool QtWindow::IsIconic() const { return widget_ != nullptr && widget_->isMinimized(); }

FrameMargins QtWindow::Margins() const { return context_.frames.Margins(decoration_); }

Rect QtWindow::GetWindowRect() const {
  if (widget_ == nullptr) return Rect{};
  const QRect g = widget_->geometry();
  const FrameMargins m = Margins();
  return Rect{g.x() - m.left, g.y() - m.top, g.x() + g.width() + m.right, g.y() + g.height() + m.bottom};
}

// X11 keeps a minimised window's normal geometry, so the restored rectangle
// is the one above in both states (Windows would report the icon's place
// while minimised).
Rect QtWindow::GetNormalRect() const { return GetWindowRect(); }

void QtWindow::PlaceClient(const Rect& r) {
  const FrameMargins m = Margins();
  // Never smaller than the template in the dialog units of this font: a
  // rectangle stored by a run with other metrics (a smaller font, the
  // headless stand-in) would cut off the bottom controls.
  const int width = std::max({1, templateClient_.width(), r.Width() - m.left - m.right});
  const int height = std::max({1, templateClient_.height(), r.Height() - m.top - m.bottom});
  widget_->setFixedSize(width, height);
  widget_->setGeometry(r.left + m.left, r.top + m.top, width, height);
  if (widget_->isVisible()) RequestClientPosition(widget_->windowHandle(), r.left + m.left, r.top + m.top);
}

void QtWindow::Move(const Rect& r, bool repaint) {
  if (widget_ == nullptr) return;
  const QSize before = widget_->size();
  PlaceClient(r);
  if (repaint) widget_->update();
  if (widget_->size() != before && !widget_->isMinimized()) {
    Deliver(WM_SIZE, SIZE_RESTORED, MakePointLParam(widget_->width(), widget_->height()));
  }
}

DWORD QtWindow::GetStyle() const {
  DWORD style = style_;
  if (IsVisible()) style |= WS_VISIBLE;
  return style;
}

void QtWindow::SetStyle(DWORD style) {
  const DWORD frameBits = WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | DS_MODALFRAME;
  const bool frameChanged = ((style ^ style_) & frameBits) != 0;
  style_ = style & ~WS_VISIBLE;
  if (frameChanged) {
    decoration_ = DecorationFor(style_);
    ApplyDecoration();
  }
}

void QtWindow::ApplyDecoration() {
  if (widget_ == nullptr) return;
  decorationSequence_ = SetDecoration(widget_->windowHandle(), decoration_, (style_ & WS_SYSMENU) != 0,
                                      (style_ & WS_MINIMIZEBOX) != 0);
}

void QtWindow::SetTopMost(bool topMost) {
  if (widget_ == nullptr) return;
  topMost_ = topMost;
  // Not through Qt's WindowStaysOnTopHint: changing Qt's flags rewrites the
  // decoration hints, and the window manager would re-frame the window.
  SetAbove(widget_->windowHandle(), topMost_, widget_->isVisible());
}

bool QtWindow::IsTopMost() const { return topMost_; }

void QtWindow::AppendSystemMenuItem(UINT id, const std::string& text) { systemMenu_.push_back({id, text}); }

bool QtWindow::HasSystemMenu() const { return (style_ & WS_SYSMENU) != 0; }

void QtWindow::SetIcon(HICON bigIcon) {
  if (widget_ == nullptr || bigIcon == nullptr) return;
  widget_->setWindowIcon(QIconOf(ImageOf(*bigIcon)));
}

bool QtWindow::SetForeground() {
  if (widget_ == nullptr || !widget_->isVisible()) return false;
  Activate();
  return true;
}

void QtWindow::SetFocus() {
  if (widget_ == nullptr || !widget_->isVisible()) return;
  // Activating a minimised window would restore it on X11; on Windows the
  // focus goes to a minimised window without restoring it.
  if (!widget_->isMinimized()) widget_->activateWindow();
  widget_->setFocus(Qt::OtherFocusReason);
}

void QtWindow::Invalidate() {
  if (widget_ != nullptr) widget_->update();
}

bool QtWindow::Post(UINT msg, WPARAM wParam, LPARAM lParam) {
  std::lock_guard<std::mutex> lock(post_->mutex);
  if (post_->target == nullptr) return false;
  QCoreApplication::postEvent(post_->target, new WindowMessageEvent(msg, wParam, lParam));
  return true;
}

int QtWindow::RunModal() {
  if (endRequested_) {
    endRequested_ = false;
    return result_;
  }
  // The owner takes no input while its modal dialog runs, as DoModal's
  // owner is disabled on Windows.
  QtWindow* owner = parent_;
  if (owner != nullptr) owner->DisableInput();
  QEventLoop loop;
  loop_ = &loop;
  loop.exec(QEventLoop::DialogExec);
  loop_ = nullptr;
  endRequested_ = false;
  if (owner != nullptr && context_.IsOpen(owner)) {
    const bool hadFocus = widget_ != nullptr && widget_->isActiveWindow();
    if (widget_ != nullptr) widget_->hide();  // DoModal destroys it next
    owner->ReturnFromModal(hadFocus);
  }
  return result_;
}

void QtWindow::EndModal(int result) {
  result_ = result;
  if (loop_ != nullptr) {
    loop_->exit();
  } else {
    endRequested_ = true;
  }
}

// Windows disables the owner of a box without greying it, so the widgets
// stay enabled and DialogWidget drops the input instead.
void QtWindow::DisableInput() { ++disabled_; }

void QtWindow::EnableInput() {
  if (disabled_ > 0) --disabled_;
}

void QtWindow::ReturnFromModal(bool hadFocus) {
  EnableInput();
  // Through the window manager, after the modal window has gone: it would
  // otherwise choose the next window itself when that one unmaps.
  if (hadFocus && widget_ != nullptr && widget_->isVisible() && !widget_->isMinimized()) {
    widget_->raise();
    if (!RequestActivation(widget_->windowHandle())) widget_->activateWindow();
  }
}

void QtWindow::OpenSystemMenu(QPoint at) {
  if (widget_ == nullptr || !HasSystemMenu() || InputDisabled()) return;
  QMenu menu(widget_);
  OpenMenu open;
  open.menu = &menu;
  open.kind = "system";
  auto add = [&](UINT id, const std::string& text, bool enabled) {
    OpenMenuItem item;
    item.id = id;
    item.text = text;
    if (id == 0) {
      item.separator = true;
      item.action = menu.addSeparator();
    } else {
      item.action = menu.addAction(QString::fromUtf8(text.c_str()));
      item.action->setEnabled(enabled);
    }
    open.items.push_back(item);
  };
  const bool iconic = widget_->isMinimized();
  add(kRestore.id, Tr(kRestore.text), iconic);
  if ((style_ & WS_MINIMIZEBOX) != 0) add(kMinimize.id, Tr(kMinimize.text), !iconic);
  add(0, "", true);
  add(kClose.id, Tr(kClose.text), true);
  for (const SystemMenuEntry& entry : systemMenu_) add(entry.id, entry.text, true);

  context_.menus.push_back(&open);
  QAction* chosen = menu.exec(at);
  context_.menus.erase(std::remove(context_.menus.begin(), context_.menus.end(), &open), context_.menus.end());
  if (chosen == nullptr) return;
  for (const OpenMenuItem& item : open.items) {
    if (item.action == chosen && !item.separator) {
      Deliver(WM_SYSCOMMAND, item.id, MakePointLParam(at.x(), at.y()));
      return;
    }
  }
}

void QtWindow::AboutToMap() {
  SetAbove(widget_->windowHandle(), topMost_, false);
  SetInitialState(widget_->windowHandle(), widget_->isMinimized());
  placement_ = GetWindowRect();
  checkFirstFrame_ = true;
}

void QtWindow::WmStateChanged() {
  if (widget_ == nullptr || !iconicAtMap_) return;
  const int state = ReadWmState(widget_->windowHandle());
  if (state == 0) return;  // not managed yet
  iconicAtMap_ = false;
  constexpr int kNormalState = 1;
  if (state != kNormalState) return;
  if (widget_->isMinimized()) {
    // Minimised again once Qt takes in the restore (TakeUnaskedRestore).
    unaskedRestore_ = true;
  } else {
    // Qt took the restore in first, from the window manager's _NET_WM_STATE
    // written before WM_STATE, and has reported it already.
    MinimiseAgain();
  }
}

bool QtWindow::TakeUnaskedRestore() {
  const bool was = unaskedRestore_;
  unaskedRestore_ = false;
  if (was) MinimiseAgain();
  return was;
}

void QtWindow::MinimiseAgain() {
  if (widget_ == nullptr) return;
  QTimer::singleShot(0, widget_, [w = widget_] {
    if (w != nullptr && w->isVisible() && !w->isMinimized()) w->showMinimized();
  });
}

void QtWindow::FrameExtentsChanged(std::uint32_t sequence) {
  if (widget_ == nullptr || !widget_->isVisible() || widget_->isMinimized()) return;
  // An answer to an older decoration of this window tells nothing about the
  // current one.
  if (static_cast<std::int32_t>(sequence - decorationSequence_) < 0) return;
  const std::optional<FrameMargins> drawn = ReadFrameExtents(widget_->windowHandle());
  if (!drawn) return;
  const FrameMargins predicted = Margins();
  context_.frames.Learn(decoration_, *drawn);
  if (checkFirstFrame_) {
    checkFirstFrame_ = false;
    if (!(predicted == *drawn) && decoration_ != Decoration::None) PlaceClient(placement_);
  }
}

}  // namespace win::qt
