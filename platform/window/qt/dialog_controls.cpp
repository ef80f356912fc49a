// The controls of a dialog template as Qt widgets, placed in pixels from
// their dialog units.
#include <QFontMetrics>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>

#include <algorithm>

#include "platform/window/qt/dialog_widget.h"
#include "platform/system/translate.h"
#include "platform/window/qt/icon_image.h"
#include "platform/window/qt/qt_window.h"
#include "platform/window/text_room.h"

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

Rect RectOf(const QRect& r) { return {r.x(), r.y(), r.x() + r.width(), r.y() + r.height()}; }
QRect QRectOf(const Rect& r) { return QRect(r.left, r.top, r.Width(), r.Height()); }

// SS_SUNKEN and WS_EX_STATICEDGE: a one-pixel sunken edge.
void SinkEdge(QFrame* frame) {
  frame->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  frame->setLineWidth(1);
}

}  // namespace

int TextNeed(const QWidget* w, const std::string& kind) {
  if (kind == "label") {
    const auto* label = static_cast<const QLabel*>(w);
    if (label->text().isEmpty()) return 0;
    // Where the ink ends, not the advance: a glyph's empty right bearing may
    // lie outside the box without anything being cut. One column of edge
    // pixels is the template's own: its texts in the 9-point gothic it was
    // drawn for reach one pixel past their boxes ("Fan2": 24 pixels of ink
    // in 23), and that layout stays as it was drawn.
    constexpr int kTemplateOverrun = 1;
    const QRect ink = QFontMetrics(label->font()).tightBoundingRect(label->text());
    return std::max(0, std::max(0, ink.x()) + ink.width() - kTemplateOverrun) + 2 * label->frameWidth();
  }
  if (kind == "group") {
    const auto* group = static_cast<const QGroupBox*>(w);
    return group->title().isEmpty() ? 0 : group->minimumSizeHint().width();
  }
  if (kind == "button") {
    const auto* button = static_cast<const QPushButton*>(w);
    if (button->text().isEmpty()) return 0;
    constexpr int kBevel = 4;  // the button's raised edge, both sides
    return QFontMetrics(button->font()).horizontalAdvance(button->text()) + 2 * kBevel;
  }
  return 0;
}

void QtWindow::BuildControls(const DialogTemplate& tmpl) {
  std::vector<QWidget*> created;
  // Where each control went, for the room its text may need afterwards.
  struct Placed {
    QRect box;  // the control's rectangle
    QWidget* widget;
    QWidget* edge;  // a static edge around a button, or nullptr
    int need;
  };
  std::vector<Placed> placed;
  for (const ControlTemplate& c : tmpl.controls) {
    const QRect r = MapDialogRect(units_, c.x, c.y, c.cx, c.cy);
    QWidget* widget = nullptr;
    QWidget* edgeFrame = nullptr;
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
          edgeFrame = edge;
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
    placed.push_back(Placed{r, widget, edgeFrame, kind == "icon" ? 0 : TextNeed(widget, kind)});
    created.push_back(widget);
    controls_.push_back(ControlInfo{c.id, kind, widget});
    if (c.id != -1 && byId_.find(c.id) == byId_.end()) byId_[c.id] = widget;
  }
  // Texts wider than the template allows (another language, another font)
  // get room: the dialog grows from the template (win/text_room.h).
  std::vector<TextRoomItem> items;
  for (const Placed& p : placed) items.push_back({RectOf(p.box), p.need});
  const TextRoom room = MakeTextRoom(items, MapDialogRect(units_, 0, 0, tmpl.cx, tmpl.cy).width());
  extraWidth_ = room.extraWidth;
  for (std::size_t i = 0; room.extraWidth > 0 && i < placed.size(); ++i) {
    const QRect box = QRectOf(room.boxes[i]);
    if (box == placed[i].box) continue;
    if (placed[i].edge != nullptr) {
      placed[i].edge->setGeometry(box);
      placed[i].widget->setGeometry(box.adjusted(1, 1, -1, -1));
    } else if (placed[i].widget->geometry().size() == placed[i].box.size()) {
      placed[i].widget->setGeometry(box);
    } else {
      placed[i].widget->move(box.topLeft());  // an icon keeps its own size
    }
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
