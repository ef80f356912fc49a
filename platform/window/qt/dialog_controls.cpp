// The controls of a dialog template as Qt widgets, placed in pixels from
// their dialog units.
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>

#include <algorithm>

#include "platform/window/qt/dialog_widget.h"
#include "platform/system/translate.h"
#include "platform/window/qt/icon_image.h"
#include "platform/window/qt/qt_window.h"

namespace win::qt {
namespace {

constexpr int kIconSize = 32;  // SM_CXICON: icon statics show the large icon

Qt::Alignment AlignmentOf(const ControlTemplate& c, bool centredVertically) {
  Qt::Alignment h = Qt::AlignLeft;
  if (c.align == TextAlign::Center) h = Qt::AlignHCenter;
  if (c.align == TextAlign::Right) h = Qt::AlignRight;
  return h | (centredVertically ? Qt::AlignVCenter : Qt::AlignTop);
}

// The template holds the source texts; the window shows them in the user's language.
QString TextOf(const ControlTemplate& c) { return QString::fromUtf8(c.text != nullptr ? Tr(c.text) : ""); }

// Statics without the notify style let mouse clicks through to the dialog,
// so that a double click over a reading reaches the window.
void PassMouseThrough(QWidget* w, const ControlTemplate& c) {
  if ((c.style & CS_NOTIFY) == 0) w->setAttribute(Qt::WA_TransparentForMouseEvents);
}

// SS_SUNKEN and WS_EX_STATICEDGE: a one-pixel sunken edge.
void SinkEdge(QFrame* frame) {
  frame->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  frame->setLineWidth(1);
}

}  // namespace

void QtWindow::BuildControls(const DialogTemplate& tmpl) {
  std::vector<QWidget*> created;
  for (const ControlTemplate& c : tmpl.controls) {
    const QRect r = MapDialogRect(units_, c.x, c.y, c.cx, c.cy);
    QWidget* widget = nullptr;
    std::string kind;
    switch (c.kind) {
      case ControlKind::Label:
      case ControlKind::ValueField: {
        auto* label = new QLabel(TextOf(c), widget_);
        label->setTextFormat(Qt::PlainText);
        const bool value = c.kind == ControlKind::ValueField;
        label->setAlignment(AlignmentOf(c, value || (c.style & CS_CENTERIMAGE) != 0));
        if (value || (c.style & (CS_SUNKEN | CS_STATICEDGE)) != 0) SinkEdge(label);
        label->setGeometry(r);
        PassMouseThrough(label, c);
        widget = label;
        kind = value ? "value" : "label";
        break;
      }
      case ControlKind::GroupBox: {
        auto* group = new QGroupBox(TextOf(c), widget_);
        group->setAlignment(AlignmentOf(c, false) & Qt::AlignHorizontal_Mask);
        group->setGeometry(r);
        group->setAttribute(Qt::WA_TransparentForMouseEvents);
        widget = group;
        kind = "group";
        break;
      }
      case ControlKind::PushButton:
      case ControlKind::DefPushButton: {
        QRect inner = r;
        if ((c.style & CS_STATICEDGE) != 0) {
          // WS_EX_STATICEDGE lies inside the control's rectangle, around the
          // button face.
          auto* edge = new QFrame(widget_);
          SinkEdge(edge);
          edge->setGeometry(r);
          edge->setAttribute(Qt::WA_TransparentForMouseEvents);
          created.push_back(edge);
          inner = r.adjusted(1, 1, -1, -1);
        }
        auto* button = new QPushButton(TextOf(c), widget_);
        button->setAutoDefault(false);
        button->setDefault(c.kind == ControlKind::DefPushButton);
        button->setFocusPolicy((c.style & CS_TABSTOP) != 0 ? Qt::StrongFocus : Qt::ClickFocus);
        button->setGeometry(inner);
        const int id = c.id;
        QObject::connect(button, &QPushButton::clicked, widget_,
                         [this, id] { Deliver(WM_COMMAND, MAKEWPARAM(static_cast<unsigned>(id), BN_CLICKED), 0); });
        widget = button;
        kind = "button";
        break;
      }
      case ControlKind::Icon: {
        auto* label = new QLabel(widget_);
        if (HICON icon = LoadIconImage(owner_.Module(), c.iconResource, kIconSize, kIconSize)) {
          label->setPixmap(QPixmap::fromImage(ImageOf(*icon)));
          DestroyIcon(icon);
        }
        label->setGeometry(QRect(r.topLeft(), QSize(kIconSize, kIconSize)));
        PassMouseThrough(label, c);
        widget = label;
        kind = "icon";
        break;
      }
    }
    if (widget == nullptr) continue;
    created.push_back(widget);
    controls_.push_back(ControlInfo{c.id, kind, widget});
    if (c.id != -1 && byId_.find(c.id) == byId_.end()) byId_[c.id] = widget;
  }
  // The first control of a template lies on top, as the dialog manager
  // stacks them; a group box therefore never covers the labels inside it.
  for (auto it = created.rbegin(); it != created.rend(); ++it) (*it)->raise();
  for (QWidget* w : created) w->installEventFilter(widget_);
  for (QWidget* w : created) {
    if (w->focusPolicy() & Qt::TabFocus) {
      w->setFocus(Qt::OtherFocusReason);
      break;
    }
  }
}

}  // namespace win::qt
