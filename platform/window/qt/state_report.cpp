/*
 * Turns the live state of the backend into a text report and saves it to a file when the text
 * differs from the last one saved. A repeating timer drives this: each tick reads the windows,
 * menus, message boxes and tray icons from the shared BackendContext afresh, so the code that
 * changes them need not announce it. The context is held by reference and read without a lock
 * here, so it must outlive the report.
 */
#include "platform/window/qt/state_report.h"

#include <QAbstractButton>
#include <QFile>
#include <QMessageBox>
#include <QPushButton>
#include <QSaveFile>

#include <cstdio>
#include <sstream>

#include "platform/window/qt/qt_window.h"
#include "platform/window/qt/tray_icons.h"
#include "platform/window/qt/x11_frame.h"

namespace win::qt {
namespace {

// Works byte by byte, which is sound for UTF-8 because the bytes of a multi-byte character never
// equal a backslash, tab or line end. The backslash is doubled so that a literal backslash
// followed by t stays distinct from an escaped tab.
std::string Escaped(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\\') {
      out += "\\\\";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c == '\n') {
      out += "\\n";
    } else {
      out += c;
    }
  }
  return out;
}

std::string Escaped(const QString& text) { return Escaped(text.toUtf8().toStdString()); }

// The last two numbers are a size, not a corner: a 300 by 200 rectangle at 10,20 gives
// "10,20,300,200".
std::string Box(const QRect& r) {
  return std::to_string(r.x()) + "," + std::to_string(r.y()) + "," + std::to_string(r.width()) + "," +
         std::to_string(r.height());
}

std::string Edges(const FrameMargins& m) {
  return std::to_string(m.left) + "," + std::to_string(m.top) + "," + std::to_string(m.right) + "," +
         std::to_string(m.bottom);
}

// A child's own geometry is relative to its parent, so its origin is mapped to the screen instead.
QRect GlobalRect(const QWidget* w) { return QRect(w->mapToGlobal(QPoint(0, 0)), w->size()); }

const char* DecorationName(Decoration d) {
  switch (d) {
    case Decoration::Titled:
      return "titled";
    case Decoration::Bordered:
      return "bordered";
    case Decoration::None:
      break;
  }
  return "none";
}

// Gives the number N that the window records use, or -1 when the window is not in the list.
int IndexOf(const BackendContext& context, const Window* w) {
  for (std::size_t i = 0; i < context.windows.size(); ++i) {
    if (static_cast<const Window*>(context.windows[i]) == w) return static_cast<int>(i);
  }
  return -1;
}

}  // namespace

StateReport::StateReport(BackendContext& context, QString path) : context_(context), path_(std::move(path)) {
  QObject::connect(&timer_, &QTimer::timeout, [this] { WriteIfChanged(); });
  timer_.start(100);
}

std::string StateReport::Render() const {
  std::ostringstream out;
  out << "metrics\tcaption=" << context_.frames.CaptionHeight()
      << "\ttitled=" << Edges(context_.frames.Margins(Decoration::Titled))
      << "\tbordered=" << Edges(context_.frames.Margins(Decoration::Bordered)) << "\n";
  for (std::size_t i = 0; i < context_.windows.size(); ++i) {
    const QtWindow& w = *context_.windows[i];
    const QWidget* widget = w.Widget();
    // Skipped without renumbering: i still counts this window, so the numbers agree with IndexOf.
    if (widget == nullptr) continue;
    const Rect r = w.GetWindowRect();
    const std::optional<FrameMargins> frame =
        widget->isVisible() ? ReadFrameExtents(widget->windowHandle()) : std::nullopt;
    char style[16];
    std::snprintf(style, sizeof style, "0x%08x", static_cast<unsigned>(w.GetStyle()));
    // internalWinId, unlike winId, does not create a native window, so reporting leaves the widget
    // as it was.
    out << "window\t" << i << "\ttemplate=" << w.TemplateId() << "\txid=" << widget->internalWinId()
        << "\tvisible=" << w.IsVisible()
        << "\ticonic=" << w.IsIconic() << "\ttopmost=" << w.IsTopMost() << "\tenabled=" << !w.InputDisabled()
        << "\tstyle=" << style << "\tdecoration=" << DecorationName(w.CurrentDecoration()) << "\trect=" << r.left
        << "," << r.top << "," << r.right << "," << r.bottom << "\tclient=" << Box(widget->geometry())
        << "\tframe=" << (frame ? Edges(*frame) : std::string("unknown")) << "\tfont=" << Escaped(w.FontFamily())
        << "\tunits=" << w.BaseUnits().x << "," << w.BaseUnits().y << "\ttitle=" << Escaped(w.GetTitle())
        << "\n";
    for (const QtWindow::ControlInfo& c : w.Controls()) {
      out << "control\t" << i << "\t" << c.id << "\t" << c.kind << "\t" << Box(GlobalRect(c.widget)) << "\t"
          << Escaped(QtWindow::TextOfControl(c.widget)) << "\tneed=" << TextNeed(c.widget, c.kind) << "\n";
    }
  }
  for (const OpenMenu* m : context_.menus) {
    if (m->menu == nullptr) continue;
    out << "menu\t" << m->kind << "\t" << Box(m->menu->geometry()) << "\n";
    for (const OpenMenuItem& item : m->items) {
      // actionGeometry is relative to the menu: an item at 1,23 in a menu at 400,300 is reported
      // at 401,323.
      const QRect g = m->menu->actionGeometry(item.action).translated(m->menu->geometry().topLeft());
      out << "item\t" << item.id << "\tchecked=" << item.checked << "\tseparator=" << item.separator
          << "\tenabled=" << item.action->isEnabled() << "\t" << Box(g) << "\t" << Escaped(item.text) << "\n";
    }
  }
  for (const QPointer<QMessageBox>& box : context_.boxes) {
    // The QPointer turns null when its box is destroyed, even if the entry is still listed.
    if (box == nullptr) continue;
    out << "box\t" << Box(box->frameGeometry()) << "\txid=" << box->internalWinId()
        << "\ticon=" << static_cast<int>(box->icon())
        << "\ttitle=" << Escaped(box->windowTitle()) << "\ttext=" << Escaped(box->text()) << "\n";
    for (QAbstractButton* b : box->buttons()) {
      // Only a QPushButton can be the default; other kinds of button report 0.
      const auto* push = qobject_cast<QPushButton*>(b);
      out << "button\t" << Box(GlobalRect(b)) << "\tdefault=" << (push != nullptr && push->isDefault()) << "\t"
          << Escaped(b->text()) << "\n";
    }
  }
  if (context_.trays != nullptr) {
    for (const auto& e : context_.trays->Entries()) {
      out << "tray\t" << e->id << "\twindow=" << IndexOf(context_, e->window) << "\tresource=" << e->resource
          << "\tvisible=" << e->icon->isVisible() << "\t" << Box(e->icon->geometry()) << "\t" << Escaped(e->tip)
          << "\n";
    }
  }
  return out.str();
}

void StateReport::WriteIfChanged() {
  const std::string now = Render();
  // last_ starts empty and a report has at least its metrics line, so the first tick attempts a
  // write.
  if (now == last_) return;
  QSaveFile file(path_);
  if (!file.open(QIODevice::WriteOnly)) return;
  file.write(now.data(), static_cast<qint64>(now.size()));
  // QSaveFile remembers a failed write and commit then returns false. last_ keeps its old value in
  // that case, so the next tick tries again.
  if (file.commit()) last_ = now;
}

}  // namespace win::qt
