// Message boxes and popup menus of the Qt backend, answered through the
// real X server: keys, clicks and the window manager's close.
#include <gtest/gtest.h>

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QThread>

#include <atomic>
#include <optional>
#include <string>
#include <thread>

#include "tests/gui/qt_probe.h"

namespace guitest {
namespace {

using namespace win;

// Opens modal boxes and menus whose calls return only once they are answered, so each answer is
// arranged beforehand: WhenReady takes a condition and an action, and then the test makes the
// blocking call. While the call waits, the action notes what is on screen and sends real input
// through xdotool; afterwards the test compares the notes and the returned result. The last test
// leaves boxes aside and checks the order of messages posted from several threads.
QMessageBox* OpenBox() {
  for (QWidget* w : QApplication::topLevelWidgets()) {
    auto* box = qobject_cast<QMessageBox*>(w);
    // Keys sent by xdotool go to the window with the focus, so a box that is visible but not yet
    // active would miss them.
    if (box != nullptr && box->isVisible() && box->isActiveWindow()) return box;
  }
  return nullptr;
}

// What a box showed, noted while it was open, since the box is gone by the time the test compares.
struct Seen {
  std::string title;
  std::string text;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  std::vector<std::string> buttons;
  std::string defaultButton;
  bool ownerDisabled = false;
  bool onWindowThread = false;
};

// Answers the next box with an xdotool action once it has the focus, and
// records what it showed.
void AnswerNextBox(Seen& seen, std::vector<std::string> action, ProbeDialog* owner,
                   std::function<bool()> alsoReady = [] { return true; }, std::string screenshot = "") {
  // The action runs after this function has returned, so action, owner and screenshot are copied
  // into it. seen is held by reference and must outlive the box's answer.
  WhenReady([alsoReady] { return OpenBox() != nullptr && alsoReady(); },
            [&seen, action, owner, screenshot] {
              // Taken before any input, which closes the box.
              if (!screenshot.empty()) Session().Screenshot(screenshot);
              QMessageBox* box = OpenBox();
              seen.title = box->windowTitle().toStdString();
              seen.text = box->text().toStdString();
              seen.icon = box->icon();
              for (QAbstractButton* b : box->buttons()) {
                seen.buttons.push_back(b->text().toStdString());
                // Only a QPushButton has a default flag, hence the cast from the general button
                // type.
                if (auto* push = qobject_cast<QPushButton*>(b); push != nullptr && push->isDefault()) {
                  seen.defaultButton = b->text().toStdString();
                }
              }
              // Must be read while the box is open: the owner takes input again once MessageBox
              // returns.
              seen.ownerDisabled = owner != nullptr && owner->Window().InputDisabled();
              seen.onWindowThread = QThread::currentThread() == qApp->thread();
              if (action.front() == "click-cancel" || action.front() == "click-ok") {
                const std::string want = action.front() == "click-ok" ? "OK" : "キャンセル";
                for (QAbstractButton* b : box->buttons()) {
                  if (b->text().toStdString() != want) continue;
                  // xdotool moves the pointer in screen coordinates, so the button's centre is
                  // mapped out of the button's own.
                  const QPoint at = b->mapToGlobal(b->rect().center());
                  Session().Xdotool({"mousemove", std::to_string(at.x()), std::to_string(at.y()), "click", "1"});
                }
              } else {
                // Anything else is passed on as xdotool's own arguments, such as key Return.
                Session().Xdotool(action);
              }
            });
}

TEST(QtMessageBox, ShowsTitleIconButtonsAndGivesTheWindowsResults) {
  ProbeDialog d;
  ASSERT_TRUE(d.Create());
  struct Case {
    UINT type;
    std::vector<std::string> action;
    int result;
    QMessageBox::Icon icon;
    std::vector<std::string> buttons;
  } cases[] = {
      // The exit question: OK and Cancel, OK the default.
      {MB_OKCANCEL | MB_ICONQUESTION, {"key", "Return"}, IDOK, QMessageBox::Question, {"OK", "キャンセル"}},
      {MB_OKCANCEL | MB_ICONQUESTION, {"key", "Escape"}, IDCANCEL, QMessageBox::Question, {"OK", "キャンセル"}},
      {MB_OKCANCEL | MB_ICONQUESTION, {"click-cancel"}, IDCANCEL, QMessageBox::Question, {"OK", "キャンセル"}},
      {MB_OKCANCEL | MB_ICONQUESTION, {"key", "alt+F4"}, IDCANCEL, QMessageBox::Question, {"OK", "キャンセル"}},
      // A box with OK alone answers IDOK to Escape and to its close button.
      {MB_OK | MB_ICONHAND, {"key", "Escape"}, IDOK, QMessageBox::Critical, {"OK"}},
      {MB_OK | MB_ICONEXCLAMATION, {"key", "alt+F4"}, IDOK, QMessageBox::Warning, {"OK"}},
      {MB_OK | MB_ICONINFORMATION, {"click-ok"}, IDOK, QMessageBox::Information, {"OK"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.action.back() + " on type " + std::to_string(c.type));
    Seen seen;
    AnswerNextBox(seen, c.action, &d);
    // Blocks until the action arranged above has answered the box.
    const int result = MessageBox(d.GetSafeHwnd(), "一行目\n二行目 <b>x</b>", "終了の確認", c.type);
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(seen.title, "終了の確認");
    EXPECT_EQ(seen.text, "一行目\n二行目 <b>x</b>");
    EXPECT_EQ(seen.icon, c.icon);
    EXPECT_EQ(seen.buttons, c.buttons);
    EXPECT_EQ(seen.defaultButton, "OK");
    EXPECT_TRUE(seen.ownerDisabled);
    // The counterpart of ownerDisabled: the owner is disabled only for as long as the box is up.
    EXPECT_FALSE(d.Window().InputDisabled());
  }
  d.DestroyWindow();
}

TEST(QtMessageBox, WindowMessagesFlowBehindTheBoxAndWorkersGetTheirAnswer) {
  ProbeDialog d;
  ASSERT_TRUE(d.Create());
  // A message posted from another thread while the box is open is handled
  // before the box is answered.
  std::atomic<bool> boxOpen{false};
  std::thread poster([&] {
    // Holds the post back until the box is up, so the message has to be handled by the loop that
    // runs behind the box.
    WaitUntil([&] { return boxOpen.load(); });
    PostMessage(d.GetSafeHwnd(), WM_APP + 5, 1, 2);
  });
  Seen seen;
  WhenReady([] { return OpenBox() != nullptr; }, [&] { boxOpen = true; });
  // Return is sent only after the window has received the message. If the box held messages back,
  // this answer would never come.
  AnswerNextBox(seen, {"key", "Return"}, &d, [&] { return d.Received(WM_APP + 5, 1); },
                ScreenshotDir() + "/qt-message-box.png");
  EXPECT_EQ(MessageBox(d.GetSafeHwnd(), "計測は続く", "ワーニング情報", MB_OK | MB_ICONEXCLAMATION), IDOK);
  poster.join();
  EXPECT_TRUE(d.Received(WM_APP + 5, 1));

  // A worker's box is shown by the window thread; the worker waits for it.
  Seen fromWorker;
  AnswerNextBox(fromWorker, {"key", "Escape"}, &d);
  // -1 stands for no answer yet; the results expected here are IDOK and IDCANCEL.
  std::atomic<int> answer{-1};
  std::thread worker([&] { answer = MessageBox(d.GetSafeHwnd(), "別スレッド", "終了の確認", MB_OKCANCEL | MB_ICONQUESTION); });
  // This thread has to keep handling events, as it is the one that shows the worker's box. Joining
  // the worker straight away would leave both waiting for each other.
  ASSERT_TRUE(PumpUntil([&] { return answer.load() != -1; }));
  worker.join();
  EXPECT_EQ(answer.load(), IDCANCEL);
  EXPECT_EQ(fromWorker.text, "別スレッド");
  EXPECT_TRUE(fromWorker.onWindowThread);
  d.DestroyWindow();
}

// The whole window of a box or dialog as the X server has it now: its client
// area and the frame that the window manager reports around it.
std::optional<XRect> FrameOnScreen(std::uint32_t window) {
  if (!Session().IsViewable(window)) return std::nullopt;
  const auto client = Session().ClientGeometry(window);
  const auto e = Session().FrameExtents(window);  // left, right, top, bottom
  if (!client || !e) return std::nullopt;
  return XRect{client->x - (*e)[0], client->y - (*e)[2], client->width + (*e)[0] + (*e)[1],
               client->height + (*e)[2] + (*e)[3]};
}

// Waits until the window is on screen and its window rectangle is the frame
// the window manager drew: a rectangle taken before the frame's extents arrive
// is the client's with a guessed frame, and a window placed by it stops short
// of the corner it was sent to.
bool FrameKnown(const ProbeDialog& d) {
  return PumpUntil([&] {
    const auto frame = FrameOnScreen(d.XId());
    const Rect w = d.GetWindowRect();
    return frame && frame->width == w.Width() && frame->height == w.Height();
  });
}

bool Inside(const XRect& r, const QRect& area) {
  return r.x >= area.x() && r.y >= area.y() && r.x + r.width <= area.x() + area.width() &&
         r.y + r.height <= area.y() + area.height();
}

std::string Describe(const std::optional<XRect>& r) {
  if (!r) return "not on screen";
  return std::to_string(r->x) + "," + std::to_string(r->y) + " " + std::to_string(r->width) + "x" +
         std::to_string(r->height);
}

// A box whose owner stands in a corner of the screen opens whole inside the
// work area (Qt centres it on the owner and, not knowing the frame yet, would
// put the frame's top-left corner off screen, the title bar cut off), and as
// close to the owner's centre as the work area allows.
TEST(QtMessageBox, ABoxStaysInsideTheWorkAreaOfItsOwnersScreen) {
  const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
  ProbeDialog d;
  ASSERT_TRUE(d.Create());
  ASSERT_TRUE(FrameKnown(d));
  const Rect r = d.GetWindowRect();
  const struct {
    const char* corner;
    int left, top;
  } corners[] = {
      {"top-left", area.x(), area.y()},
      {"bottom-right", area.x() + area.width() - r.Width(), area.y() + area.height() - r.Height()},
  };
  for (const auto& c : corners) {
    SCOPED_TRACE(c.corner);
    d.MoveWindow(Rect{c.left, c.top, c.left + r.Width(), c.top + r.Height()});
    ASSERT_TRUE(PumpUntil([&] {
      const auto frame = FrameOnScreen(d.XId());
      return frame && frame->x == c.left && frame->y == c.top;
    }));
    std::optional<XRect> last;
    bool inside = false;
    WhenReady([] { return OpenBox() != nullptr; },
              [&] {
                QMessageBox* box = OpenBox();
                const auto id = static_cast<std::uint32_t>(box->winId());
                // The very state asserted: the frame the window manager drew,
                // inside the work area.
                inside = PumpUntil([&] {
                  last = FrameOnScreen(id);
                  return last && Inside(*last, area);
                });
                box->done(QMessageBox::Ok);
              });
    EXPECT_EQ(MessageBox(d.GetSafeHwnd(), "隅の窓の箱", "インフォメーション情報", MB_OK | MB_ICONINFORMATION), IDOK);
    EXPECT_TRUE(inside) << "frame " << Describe(last) << " in the work area " << area.x() << ","
                        << area.y() << " " << area.width() << "x" << area.height();
  }
  d.DestroyWindow();
}

// A dialog that its owner places (relative to the owner's client area, as a
// template says) with the owner in the bottom-right corner would stand
// partly off screen; it opens whole inside the work area.
TEST(QtDialog, AnOwnedDialogStaysInsideTheWorkAreaOfItsOwnersScreen) {
  const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
  ProbeDialog owner;
  ASSERT_TRUE(owner.Create());
  ASSERT_TRUE(FrameKnown(owner));
  const Rect r = owner.GetWindowRect();
  const int left = area.x() + area.width() - r.Width();
  const int top = area.y() + area.height() - r.Height();
  owner.MoveWindow(Rect{left, top, left + r.Width(), top + r.Height()});
  ASSERT_TRUE(PumpUntil([&] {
    const auto frame = FrameOnScreen(owner.XId());
    return frame && frame->x == left && frame->y == top;
  }));
  ProbeDialog owned(kTestDialog, &owner);
  ASSERT_TRUE(owned.Create());
  std::optional<XRect> last;
  // The very state asserted: the frame the window manager drew, inside.
  EXPECT_TRUE(PumpUntil([&] {
    last = FrameOnScreen(owned.XId());
    return last && Inside(*last, area);
  })) << "frame " << Describe(last);
  owned.DestroyWindow();
  owner.DestroyWindow();
}

QMenu* OpenMenu() { return qobject_cast<QMenu*>(QApplication::activePopupWidget()); }

TEST(QtPopupMenu, OpensAtThePointWithCheckMarksAndReturnsTheChoice) {
  ProbeDialog d;
  ASSERT_TRUE(d.Create());
  PopupMenu menu;
  // Each item gives its command, text, separator flag and check mark, in that order.
  menu.items = {{1, "一番", false, true}, {0, "", true, false}, {2, "二番", false, false}, {3, "三番", false, true}};

  // A copy of what each action showed, to be compared after the menu has closed.
  struct Item {
    std::string text;
    bool separator, checkable, checked;
  };
  std::vector<Item> items;
  QPoint topLeft;
  WhenReady([] { return OpenMenu() != nullptr && OpenMenu()->isVisible(); }, [&] {
    QMenu* m = OpenMenu();
    topLeft = m->geometry().topLeft();
    QAction* second = nullptr;
    for (QAction* a : m->actions()) {
      items.push_back({a->text().toStdString(), a->isSeparator(), a->isCheckable(), a->isChecked()});
      if (a->text() == QString::fromUtf8("二番")) second = a;
    }
    Session().Screenshot(ScreenshotDir() + "/qt-popup-menu.png");
    // actionGeometry is relative to the menu, so the point is mapped to the screen before the
    // click.
    const QPoint at = m->mapToGlobal(m->actionGeometry(second).center());
    Session().Xdotool({"mousemove", std::to_string(at.x()), std::to_string(at.y()), "click", "1"});
  });
  // Returns the command of the clicked item. 0 means no choice, as the Escape case below shows.
  EXPECT_EQ(GetBackend().TrackPopup(menu, TPM_LEFTALIGN | TPM_RIGHTBUTTON, Point{300, 200}, d.GetSafeHwnd()), 2u);
  EXPECT_EQ(topLeft, QPoint(300, 200));
  ASSERT_EQ(items.size(), 4u);
  // Check marks exactly on the checked items; the others show nothing.
  EXPECT_TRUE(items[0].checkable && items[0].checked);
  EXPECT_TRUE(items[1].separator);
  // An unchecked item isn't even checkable, so no empty check box is drawn beside it.
  EXPECT_FALSE(items[2].checkable || items[2].checked);
  EXPECT_TRUE(items[3].checkable && items[3].checked);
  EXPECT_EQ(items[2].text, "二番");

  // Escape dismisses it: no command.
  WhenReady([] { return OpenMenu() != nullptr && OpenMenu()->isVisible(); },
            [] { Session().Xdotool({"key", "Escape"}); });
  EXPECT_EQ(GetBackend().TrackPopup(menu, 0, Point{300, 200}, d.GetSafeHwnd()), 0u);

  // Near the screen's corner the menu moves inside the screen.
  QRect placed;
  WhenReady([] { return OpenMenu() != nullptr && OpenMenu()->isVisible(); }, [&] {
    // The position has to be read before Escape closes the menu.
    placed = OpenMenu()->geometry();
    Session().Xdotool({"key", "Escape"});
  });
  // The screen is 1024 by 768, so from 1020,765 only 4 by 3 pixels are left and the menu has to
  // move. QRect's right and bottom are the last pixels inside, hence the limits 1023 and 767.
  EXPECT_EQ(GetBackend().TrackPopup(menu, 0, Point{1020, 765}, d.GetSafeHwnd()), 0u);
  EXPECT_LE(placed.right(), 1023);
  EXPECT_LE(placed.bottom(), 767);
  d.DestroyWindow();
}

TEST(QtPostMessage, EveryMessageFromEveryThreadArrivesInItsThreadsOrder) {
  ProbeDialog d;
  ASSERT_TRUE(d.Create());
  EXPECT_TRUE(GetBackend().IsWindowThread());
  constexpr int kThreads = 4, kEach = 500;
  std::atomic<int> onWindowThread{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    // t is copied because the loop goes on changing it while the thread runs; it travels as wParam
    // and i as lParam.
    threads.emplace_back([&, t] {
      if (GetBackend().IsWindowThread()) ++onWindowThread;
      for (int i = 0; i < kEach; ++i) EXPECT_TRUE(PostMessage(d.GetSafeHwnd(), WM_APP + 1, t, i));
    });
  }
  // All posts finish while this thread waits here and handles nothing, so PostMessage must queue
  // and return without waiting for the window.
  for (auto& th : threads) th.join();
  EXPECT_EQ(onWindowThread.load(), 0);
  ASSERT_TRUE(PumpUntil([&] {
    int n = 0;
    // The comparison adds 1 for each matching message; the wait ends at 4 * 500 = 2000.
    for (const Message& m : d.Messages()) n += m.msg == WM_APP + 1;
    return n == kThreads * kEach;
  }));
  // The next number expected from each thread. Threads may interleave freely, but each one's own
  // numbers must rise by one.
  std::vector<int> next(kThreads, 0);
  for (const Message& m : d.Messages()) {
    if (m.msg != WM_APP + 1) continue;
    EXPECT_EQ(m.lParam, next[m.wParam]) << "thread " << m.wParam;
    // Continues from the number that arrived, so one gap fails once: if 7 is missing, 8 is
    // reported and 9 is expected next.
    next[m.wParam] = static_cast<int>(m.lParam) + 1;
  }
  d.DestroyWindow();
  // Once the window is destroyed, a post reports failure.
  EXPECT_FALSE(PostMessage(d.GetSafeHwnd(), WM_APP + 1, 0, 0));
}

}  // namespace
}  // namespace guitest
