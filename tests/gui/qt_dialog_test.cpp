// The Qt backend's dialogs on a real X server with a real window manager:
// layout in dialog units, the frame and caption bar, input as window
// messages, minimise/restore/hide/top-most, the window-menu stand-in.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QApplication>
#include <QWidget>

#include <algorithm>

#include "platform/window/qt/dialog_font.h"
#include "platform/window/qt/frame_metrics.h"
#include "tests/gui/qt_probe.h"

namespace guitest {
namespace {

using namespace win;

struct OpenProbe {
  ProbeDialog dialog;
  OpenProbe() {
    EXPECT_TRUE(dialog.Create());
    EXPECT_TRUE(PumpUntil([&] { return Session().IsViewable(dialog.XId()) && dialog.Window().Widget()->isActiveWindow(); }));
  }
  ~OpenProbe() { dialog.DestroyWindow(); }
};

// The real client position on the X server.
XRect Client(const ProbeDialog& d) { return *Session().ClientGeometry(d.XId()); }

QRect ControlRect(const ProbeDialog& d, int id) {
  for (const auto& c : d.Window().Controls()) {
    if (c.id == id) return QRect(c.widget->mapToGlobal(QPoint(0, 0)), c.widget->size());
  }
  return QRect();
}

bool FrameIs(const ProbeDialog& d, const qt::FrameMargins& m) {
  const auto e = Session().FrameExtents(d.XId());  // left, right, top, bottom
  return e && (*e)[0] == m.left && (*e)[1] == m.right && (*e)[2] == m.top && (*e)[3] == m.bottom;
}

TEST(QtDialog, TemplateIsLaidOutInDialogUnitsOfItsFontAtItsPlace) {
  OpenProbe p;
  const qt::QtWindow& w = p.dialog.Window();
  // fonts-ipafont-gothic stands in for "ＭＳ ゴシック"; at 9 points and 96 dpi
  // its half-width letters are 6 pixels and its cell 13 high.
  EXPECT_EQ(w.FontFamily().toStdString(), "IPAGothic");
  EXPECT_EQ(w.BaseUnits().x, 6);
  EXPECT_EQ(w.BaseUnits().y, 13);
  const qt::DialogBaseUnits u = w.BaseUnits();

  const XRect client = Client(p.dialog);
  EXPECT_EQ(client.width, qt::MulDiv(kDialogCx, u.x, 4));
  EXPECT_EQ(client.height, qt::MulDiv(kDialogCy, u.y, 8));
  // The template's position is that of the whole window, frame included,
  // and the frame is what the window manager really drew.
  const Rect r = p.dialog.GetWindowRect();
  EXPECT_EQ(r.left, qt::MulDiv(kDialogX, u.x, 4));
  EXPECT_EQ(r.top, qt::MulDiv(kDialogY, u.y, 8));
  ASSERT_TRUE(PumpUntil([&] { return Session().FrameExtents(p.dialog.XId()).has_value(); }));
  const auto frame = *Session().FrameExtents(p.dialog.XId());
  EXPECT_EQ(client.x, r.left + frame[0]);
  EXPECT_EQ(client.y, r.top + frame[2]);
  EXPECT_EQ(r.right, client.x + client.width + frame[1]);
  EXPECT_EQ(r.bottom, client.y + client.height + frame[3]);

  struct Case {
    int id, x, y, cx, cy;
  } cases[] = {{kValueField, kValueX, kValueY, kValueCx, kValueCy}, {kBarButton, kBarX, kBarY, kBarCx, kBarCy}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    QRect expected(client.x + qt::MulDiv(c.x, u.x, 4), client.y + qt::MulDiv(c.y, u.y, 8), qt::MulDiv(c.cx, u.x, 4),
                   qt::MulDiv(c.cy, u.y, 8));
    if (c.id == kBarButton) expected.adjust(1, 1, -1, -1);  // the static edge around the button face
    EXPECT_EQ(ControlRect(p.dialog, c.id), expected);
  }

  // The value field: right-aligned, centred vertically, sunken.
  const auto* value = qobject_cast<const QLabel*>(
      std::find_if(w.Controls().begin(), w.Controls().end(), [](const auto& c) { return c.id == kValueField; })->widget);
  ASSERT_NE(value, nullptr);
  EXPECT_EQ(value->alignment(), Qt::AlignRight | Qt::AlignVCenter);
  EXPECT_EQ(value->frameShadow(), QFrame::Sunken);
  p.dialog.SetDlgItemText(kValueField, "45.5℃");
  EXPECT_EQ(p.dialog.GetDlgItemText(kValueField), "45.5℃");
  EXPECT_EQ(p.dialog.GetWindowText(), "テスト窓");
  Session().Screenshot(ScreenshotDir() + "/qt-dialog-layout.png");
}

TEST(QtDialog, CaptionBarGoesAndComesBackWithoutMovingTheClientArea) {
  OpenProbe p;
  ASSERT_TRUE(PumpUntil([&] { return Session().FrameExtents(p.dialog.XId()).has_value(); }));
  const XRect before = Client(p.dialog);
  const auto titled = *Session().FrameExtents(p.dialog.XId());
  const int caption = GetSystemMetrics(SM_CYCAPTION);
  ASSERT_GT(caption, 0);

  // What ApplyStyle(0) does: caption and system menu off, dialog frame on,
  // the top edge down by the caption height.
  Rect r = p.dialog.GetWindowRect();
  p.dialog.ModifyStyle(WS_CAPTION | WS_SYSMENU, WS_DLGFRAME);
  r.top += caption;
  p.dialog.MoveWindow(r);
  EXPECT_EQ(p.dialog.GetWindowRect(), r);  // read back at once
  ASSERT_TRUE(PumpUntil([&] {
    const auto e = Session().FrameExtents(p.dialog.XId());
    return e && (*e)[2] != titled[2];
  }));
  // The window manager moves the client while it re-frames it, and back
  // when the move queued behind reaches it; Qt learns each step afterwards.
  ASSERT_TRUE(PumpUntil([&] {
    const XRect now = Client(p.dialog);
    return now.x == before.x && now.y == before.y && p.dialog.GetWindowRect() == r;
  })) << "client moved to " << Client(p.dialog).x << "," << Client(p.dialog).y;
  const auto bordered = *Session().FrameExtents(p.dialog.XId());
  // SM_CYCAPTION is exactly what the window manager's caption bar adds.
  EXPECT_EQ(titled[2] - bordered[2], caption);
  EXPECT_EQ(p.dialog.GetWindowRect(), r);
  EXPECT_EQ(r.top, before.y - bordered[2]);
  Session().Screenshot(ScreenshotDir() + "/qt-dialog-no-caption.png");

  // And back (ApplyStyle(1)).
  r = p.dialog.GetWindowRect();
  p.dialog.ModifyStyle(WS_DLGFRAME, WS_CAPTION | WS_SYSMENU);
  r.top -= caption;
  p.dialog.MoveWindow(r);
  EXPECT_EQ(p.dialog.GetWindowRect(), r);
  ASSERT_TRUE(PumpUntil([&] {
    const auto e = Session().FrameExtents(p.dialog.XId());
    const XRect now = Client(p.dialog);
    return e && (*e)[2] == titled[2] && now.x == before.x && now.y == before.y && p.dialog.GetWindowRect() == r;
  }));
  EXPECT_EQ(p.dialog.GetWindowRect(), r);
}

TEST(QtDialog, WithoutAnyFrameTheWindowRectangleIsTheClientArea) {
  OpenProbe p;
  const XRect before = Client(p.dialog);
  p.dialog.ModifyStyle(WS_CAPTION | WS_SYSMENU | WS_DLGFRAME | WS_BORDER, 0);
  const Rect r{before.x, before.y, before.x + before.width, before.y + before.height};
  p.dialog.MoveWindow(r);
  EXPECT_EQ(p.dialog.GetWindowRect(), r);  // read back at once, before the window manager acts
  // The window manager moves the client while it takes the frame away and
  // back when the move queued behind reaches it: wait for all of it.
  EXPECT_TRUE(PumpUntil([&] {
    const XRect now = Client(p.dialog);
    return FrameIs(p.dialog, qt::FrameMargins{}) && now.x == before.x && now.y == before.y &&
           p.dialog.GetWindowRect() == r;
  }));
  EXPECT_EQ(p.dialog.GetWindowRect(), r);
  EXPECT_TRUE(FrameIs(p.dialog, qt::FrameMargins{}));
}

TEST(QtDialog, MouseAndKeysArriveAsWindowMessages) {
  OpenProbe p;
  ProbeDialog& d = p.dialog;
  const QRect bar = ControlRect(d, kBarButton);
  auto click = [&](const QRect& g, const std::string& button, int times) {
    const std::vector<std::string> args{"mousemove",   std::to_string(g.center().x()), std::to_string(g.center().y()),
                                        "click",       "--repeat",
                                        std::to_string(times), "--delay",
                                        "60",          button};
    ASSERT_TRUE(Session().Xdotool(args));
  };

  // A button click is WM_COMMAND with the button's id.
  click(bar, "1", 1);
  ASSERT_TRUE(PumpUntil([&] { return d.Received(WM_COMMAND, MAKEWPARAM(kBarButton, BN_CLICKED)); }));

  // A double click over a static reaches the window, with client coordinates.
  const QPoint onLabel = d.Window().Widget()->mapToGlobal(
      QPoint(qt::MulDiv(kLabelX + 2, d.Window().BaseUnits().x, 4), qt::MulDiv(kLabelY + 2, d.Window().BaseUnits().y, 8)));
  click(QRect(onLabel, QSize(1, 1)), "1", 2);
  ASSERT_TRUE(PumpUntil([&] { return d.ReceivedMsg(WM_LBUTTONDBLCLK); }));
  for (const Message& m : d.Messages()) {
    if (m.msg != WM_LBUTTONDBLCLK) continue;
    const QPoint local = d.Window().Widget()->mapFromGlobal(onLabel);
    EXPECT_EQ(LOWORD(m.lParam), static_cast<unsigned>(local.x()));
    EXPECT_EQ(HIWORD(m.lParam), static_cast<unsigned>(local.y()));
  }

  // On a button a double click is two clicks, and no double click.
  d.Clear();
  click(bar, "1", 2);
  ASSERT_TRUE(PumpUntil([&] { return d.Count(WM_COMMAND, MAKEWPARAM(kBarButton, BN_CLICKED)) == 2; }));
  EXPECT_FALSE(d.ReceivedMsg(WM_LBUTTONDBLCLK));

  // A right double click over the value field.
  click(ControlRect(d, kValueField), "3", 2);
  ASSERT_TRUE(PumpUntil([&] { return d.ReceivedMsg(WM_RBUTTONDBLCLK); }));

  // Keys: Enter presses the focused button, Escape is IDCANCEL.
  d.Clear();
  ASSERT_TRUE(Session().Xdotool({"key", "Return"}));
  ASSERT_TRUE(PumpUntil([&] { return d.Received(WM_COMMAND, MAKEWPARAM(kBarButton, BN_CLICKED)); }));
  ASSERT_TRUE(Session().Xdotool({"key", "Escape"}));
  ASSERT_TRUE(PumpUntil([&] { return d.Received(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED)); }));

  // The window manager's close (icewm: Alt+F4) is the system command SC_CLOSE.
  ASSERT_TRUE(Session().Xdotool({"key", "alt+F4"}));
  ASSERT_TRUE(PumpUntil([&] { return d.Received(WM_SYSCOMMAND, SC_CLOSE); }));
  EXPECT_TRUE(d.IsWindowVisible());
}

TEST(QtDialog, MinimiseRestoreHideShowAndTopMostReachTheWindowManager) {
  OpenProbe p;
  ProbeDialog& d = p.dialog;
  const Rect normal = d.GetWindowRect();
  // Each step waits until the window manager has carried out the last one
  // (WM_STATE), as it may drop a request that comes in the middle of one.
  auto wmState = [&] { return Session().WmState(d.XId()); };
  ASSERT_TRUE(PumpUntil([&] { return wmState() == 1 && Session().FrameExtents(d.XId()).has_value(); }));
  const auto frame = *Session().FrameExtents(d.XId());

  // Minimised by the program, restored by the window manager (the task
  // bar), minimised by the window manager (its minimise button), restored by
  // the program. (A program's minimise right after its own restore races
  // with the activation that Qt sends once the window is mapped again, which
  // icewm may carry out after the minimise.)
  d.Clear();
  d.ShowWindow(SW_MINIMIZE);
  EXPECT_TRUE(d.IsIconic());
  EXPECT_TRUE(d.Received(WM_SIZE, SIZE_MINIMIZED));
  ASSERT_TRUE(PumpUntil([&] { return wmState() == 3 && !Session().IsViewable(d.XId()); }));
  EXPECT_EQ(d.GetNormalRect(), normal);

  d.Clear();
  ASSERT_TRUE(Session().Xdotool({"windowactivate", std::to_string(d.XId())}));
  ASSERT_TRUE(PumpUntil([&] { return !d.IsIconic() && d.Received(WM_SIZE, SIZE_RESTORED) && wmState() == 1; }));
  EXPECT_EQ(d.GetWindowRect(), normal);

  d.Clear();
  ASSERT_TRUE(Session().Xdotool({"windowminimize", std::to_string(d.XId())}));
  ASSERT_TRUE(PumpUntil([&] { return d.IsIconic() && d.Received(WM_SIZE, SIZE_MINIMIZED) && wmState() == 3; }));

  d.Clear();
  d.ShowWindow(SW_RESTORE);
  EXPECT_FALSE(d.IsIconic());
  EXPECT_TRUE(d.Received(WM_SIZE, SIZE_RESTORED));
  ASSERT_TRUE(PumpUntil([&] { return wmState() == 1 && Session().IsViewable(d.XId()); }));
  EXPECT_EQ(d.GetWindowRect(), normal);

  d.ShowWindow(SW_HIDE);
  EXPECT_FALSE(d.IsWindowVisible());
  ASSERT_TRUE(PumpUntil([&] { return wmState() == 0 && !Session().IsViewable(d.XId()); }));
  d.ShowWindow(SW_SHOW);
  EXPECT_TRUE(d.IsWindowVisible());
  ASSERT_TRUE(PumpUntil([&] { return wmState() == 1 && Session().IsViewable(d.XId()); }));
  EXPECT_EQ(d.GetWindowRect(), normal);

  auto above = [&] {
    const auto s = Session().NetWmState(d.XId());
    return std::find(s.begin(), s.end(), "_NET_WM_STATE_ABOVE") != s.end();
  };
  d.SetTopMost(true);
  ASSERT_TRUE(PumpUntil(above));
  EXPECT_TRUE(d.GetSafeHwnd()->IsTopMost());
  d.SetTopMost(false);
  ASSERT_TRUE(PumpUntil([&] { return !above(); }));
  // Top-most neither moves nor re-frames the window.
  EXPECT_EQ(d.GetWindowRect(), normal);
  ASSERT_TRUE(PumpUntil([&] { return Session().FrameExtents(d.XId()) == frame; }));

  // Top-most set while hidden holds from the next show on.
  d.ShowWindow(SW_HIDE);
  ASSERT_TRUE(PumpUntil([&] { return wmState() == 0; }));
  d.SetTopMost(true);
  d.ShowWindow(SW_SHOW);
  ASSERT_TRUE(PumpUntil([&] { return wmState() == 1 && above(); }));
}

TEST(QtDialog, WindowMenuStandInCarriesTheAppendedItem) {
  OpenProbe p;
  ProbeDialog& d = p.dialog;
  d.GetSafeHwnd()->AppendSystemMenuItem(0, "");
  d.GetSafeHwnd()->AppendSystemMenuItem(0x10, "ﾊﾞｰｼﾞｮﾝ情報(&A)");
  ASSERT_TRUE(d.GetSafeHwnd()->HasSystemMenu());

  // A single right click on the window opens it at the pointer; the item
  // is chosen from inside the menu's own loop.
  auto openMenu = [&](const QString& choose, std::vector<std::string>* texts) {
    WhenReady([] { return qobject_cast<QMenu*>(QApplication::activePopupWidget()) != nullptr; },
              [&, choose, texts] {
                auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
                QAction* item = nullptr;
                for (QAction* a : menu->actions()) {
                  if (texts != nullptr) texts->push_back(a->text().toStdString());
                  if (a->text() == choose) item = a;
                }
                if (texts != nullptr) Session().Screenshot(ScreenshotDir() + "/qt-dialog-window-menu.png");
                if (item == nullptr) {
                  menu->close();
                  return;
                }
                const QPoint at = menu->mapToGlobal(menu->actionGeometry(item).center());
                Session().Xdotool({"mousemove", std::to_string(at.x()), std::to_string(at.y()), "click", "1"});
              });
    std::vector<std::string> args = d.MoveTo(30, 30);
    args.insert(args.end(), {"click", "3"});
    ASSERT_TRUE(Session().Xdotool(args));
  };
  std::vector<std::string> texts;
  openMenu(QString::fromUtf8("ﾊﾞｰｼﾞｮﾝ情報(&A)"), &texts);
  ASSERT_TRUE(PumpUntil([&] { return d.Received(WM_SYSCOMMAND, 0x10); }));
  ASSERT_FALSE(texts.empty());
  EXPECT_EQ(texts.front(), "元のサイズに戻す(&R)");
  EXPECT_EQ(texts.back(), "ﾊﾞｰｼﾞｮﾝ情報(&A)");

  // Its minimise item is the system command SC_MINIMIZE, whose default
  // handling minimises.
  openMenu(QString::fromUtf8("最小化(&N)"), nullptr);
  ASSERT_TRUE(PumpUntil([&] { return d.Received(WM_SYSCOMMAND, SC_MINIMIZE) && d.IsIconic(); }));
}

}  // namespace
}  // namespace guitest
