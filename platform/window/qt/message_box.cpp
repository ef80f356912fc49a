#include "platform/window/qt/message_box.h"

#include <QApplication>
#include <QEventLoop>
#include <QFontMetrics>
#include <QGridLayout>
#include <QSpacerItem>
#include <QMessageBox>
#include <QPushButton>
#include <QWindow>

#include <algorithm>

#include "platform/window/qt/qt_window.h"
#include "platform/system/translate.h"
#include "platform/window/qt/work_area.h"
#include "platform/window/qt/x11_frame.h"

namespace win::qt {
namespace {

constexpr UINT kButtonMask = 0x0F;
constexpr UINT kIconMask = 0xF0;
constexpr UINT kDefButtonMask = 0xF00;
constexpr UINT MB_DEFBUTTON2 = 0x100;

QMessageBox::Icon IconOf(UINT type) {
  switch (type & kIconMask) {
    case MB_ICONHAND:
      return QMessageBox::Critical;
    case MB_ICONQUESTION:
      return QMessageBox::Question;
    case MB_ICONEXCLAMATION:
      return QMessageBox::Warning;
    case MB_ICONINFORMATION:
      return QMessageBox::Information;
    default:
      return QMessageBox::NoIcon;
  }
}

// Centres the box's whole window on its owner's (on the work area without an
// owner) and keeps it inside the work area of the owner's screen, frame
// included. Qt would centre the client area alone, and clamp it to the
// screen before the frame is known. The frame is the one the window manager
// drew around this box, else around the last box, else the titled frame of
// a window; the client is placed as QtWindow places it.
void PlaceBox(BackendContext& context, QMessageBox& box) {
  const auto found = context.boxOwners.find(&box);
  QtWindow* owner = found != context.boxOwners.end() && context.IsOpen(found->second) ? found->second
                                                                                       : nullptr;
  const std::optional<FrameMargins> drawn = ReadFrameExtents(box.windowHandle());
  if (drawn) context.boxFrame = drawn;
  const FrameMargins m = context.boxFrame.value_or(context.frames.Margins(Decoration::Titled));
  const QWidget* ownerWidget = owner != nullptr ? owner->Widget() : nullptr;
  const QRect area = WorkAreaOf(ownerWidget);
  QRect around = area;
  if (ownerWidget != nullptr) {
    const Rect r = owner->GetWindowRect();
    around = QRect(r.left, r.top, r.Width(), r.Height());
  }
  const QSize size(box.width() + m.left + m.right, box.height() + m.top + m.bottom);
  const QPoint centred(around.x() + (around.width() - size.width()) / 2,
                       around.y() + (around.height() - size.height()) / 2);
  const QRect frame = KeepInside(QRect(centred, size), area);
  const QPoint client(frame.x() + m.left, frame.y() + m.top);
  box.setGeometry(QRect(client, box.size()));
  if (box.isVisible()) RequestClientPosition(box.windowHandle(), client.x(), client.y());
}

}  // namespace

int RunMessageBox(BackendContext& context, QtWindow* owner, const std::string& text,
                  const std::string& title, UINT type) {
  // No Qt parent and no Qt modality: Qt's modal blocking would also stop the
  // clicks on the notification-area icons. The owner is disabled instead.
  QMessageBox box(IconOf(type), QString::fromUtf8(title.c_str()), QString::fromUtf8(text.c_str()));
  box.setTextFormat(Qt::PlainText);
  box.setWindowModality(Qt::NonModal);
  // Transient for its owner (WM_TRANSIENT_FOR), so that the window manager
  // keeps it above the window that it disables.
  if (owner != nullptr && owner->Widget() != nullptr && owner->Widget()->windowHandle() != nullptr) {
    box.winId();
    box.windowHandle()->setTransientParent(owner->Widget()->windowHandle());
  }
  // The button texts of a Japanese Windows, in the user's language.
  QPushButton* ok = box.addButton(QString::fromUtf8(Tr("OK")), QMessageBox::AcceptRole);
  QPushButton* cancel = nullptr;
  if ((type & kButtonMask) == MB_OKCANCEL) {
    cancel = box.addButton(QString::fromUtf8(Tr("キャンセル")), QMessageBox::RejectRole);
    box.setEscapeButton(cancel);
  } else {
    box.setEscapeButton(ok);  // Escape and the close button answer IDOK
  }
  box.setDefaultButton(((type & kDefButtonMask) == MB_DEFBUTTON2 && cancel != nullptr) ? cancel : ok);

  // Windows makes a box wide enough for its title; Qt sizes it by its text
  // alone, and the window manager would cut a longer title.
  if (auto* grid = qobject_cast<QGridLayout*>(box.layout())) {
    const int titleWidth = QFontMetrics(box.font()).horizontalAdvance(box.windowTitle()) * 5 / 4 + 96;
    grid->addItem(new QSpacerItem(titleWidth, 0, QSizePolicy::Minimum, QSizePolicy::Minimum), grid->rowCount(), 0, 1,
                  grid->columnCount());
  }
  if (owner != nullptr) owner->DisableInput();
  context.boxes.push_back(&box);
  QEventLoop loop;
  QObject::connect(&box, &QMessageBox::finished, &loop, &QEventLoop::quit);
  // Placed before it is shown, from the size its layout asks for (which also
  // keeps Qt from placing it), and again once shown, from the size that the
  // box gave itself on showing.
  context.boxOwners[&box] = owner;
  box.adjustSize();
  PlaceBox(context, box);
  box.show();
  PlaceBox(context, box);
  box.raise();
  box.activateWindow();
  loop.exec(QEventLoop::DialogExec);
  context.boxes.erase(std::remove(context.boxes.begin(), context.boxes.end(), QPointer<QMessageBox>(&box)),
                      context.boxes.end());
  context.boxOwners.erase(&box);
  if (owner != nullptr && context.IsOpen(owner)) {
    // The box hides itself before it reports the answer; while it had the
    // keyboard, no other window of the program has it yet.
    const QWidget* active = QApplication::activeWindow();
    owner->ReturnFromModal(active == &box || active == nullptr);
  }
  return box.clickedButton() == cancel && cancel != nullptr ? IDCANCEL : IDOK;
}

bool BoxFrameChanged(BackendContext& context, std::uint32_t window) {
  for (const QPointer<QMessageBox>& box : context.boxes) {
    if (box == nullptr || !box->testAttribute(Qt::WA_WState_Created) ||
        static_cast<std::uint32_t>(box->winId()) != window) {
      continue;
    }
    if (box->isVisible()) PlaceBox(context, *box);
    return true;
  }
  return false;
}

}  // namespace win::qt
