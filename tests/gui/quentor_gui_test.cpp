// The monitor on a real X server with icewm, driven with xdotool as a user
// drives it. What the window shows is read through the Qt backend's state
// report (QUENTOR_QT_STATE) and checked against the X server itself; each
// test leaves screenshots in <build>/gui-screenshots.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <csignal>
#include <fstream>
#include <thread>

#include "tests/alerts/session_bus.h"
#include "tests/gui/press_ok.h"
#include "tests/gui/quentor_on_screen.h"
#include "tests/gui/x_session.h"

namespace guitest {
namespace {

constexpr int kWaitMs = 15000;

class QuentorGui : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(q_.SessionStarted()) << q_.Error(); }
  void TearDown() override {
    if (HasFailure()) std::fprintf(stderr, "quentor's output:\n%s\n", q_.Log().c_str());
  }

  // Starts the monitor and waits until its window shows the first readings.
  void StartAndWaitForReadings() {
    ASSERT_TRUE(q_.Start());
    ASSERT_TRUE(WaitUntil([&] {
      const auto w = q_.MainWindow();
      return w && w->Named("visible") == "1" && q_.ControlText(1001) == "52.5";
    }, kWaitMs)) << q_.Log();
  }

  std::optional<ReportRecord> Tray() const { return q_.Find("tray"); }

  // Pixels of the icon in the notification area that are red, as only the
  // crossed-out picture (140) has, or yellow, as the badge of every picture.
  int PixelsOfTheIcon(bool red) {
    const auto t = Tray();
    if (!t) return -1;
    int n = 0;
    for (std::uint32_t p : q_.Session().PixelsIn(ParseBox(t->fields[4]))) {
      const int r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
      n += red ? (r > 200 && g < 80 && b < 80) : (r > 200 && g > 200 && b < 80);
    }
    return n;
  }
  int RedPixelsOfTheIcon() { return PixelsOfTheIcon(true); }

  // The icon's place once the notification area has taken it in: until then
  // Qt reports the unmapped icon window at the screen's corner, and the
  // notification area moves its icons when the task bar changes (a window
  // hidden or shown), so the X server must show the icon's window exactly
  // at the reported place.
  XRect IconOnScreen() {
    EXPECT_TRUE(WaitUntil([&] {
      const auto t = Tray();
      if (!t || t->Named("visible") != "1") return false;
      const XRect box = ParseBox(t->fields[4]);
      const int x = box.x + box.width / 2, y = box.y + box.height / 2;
      const std::optional<XRect> shown = q_.Session().WindowAt(x, y);
      // The icon's own window, not the notification area's frame around it.
      const bool ours = q_.Session().ClassOf(q_.Session().WindowIdAt(x, y)).find("quentor") != std::string::npos;
      return ours && shown && shown->x == box.x && shown->y == box.y && shown->width == box.width &&
             shown->height == box.height && PixelsOfTheIcon(false) > 10;
    }, kWaitMs));
    const auto t = Tray();
    return t ? ParseBox(t->fields[4]) : XRect{};
  }

  // Chooses an item of the tray menu (opened with a right click on the icon).
  // The menu is on screen where the report says when the X server shows the
  // menu's window there.
  void ChooseFromTrayMenu(const char* id) {
    const XRect icon = IconOnScreen();
    // Two presses of one button within the double-click time are a double
    // click, which the icon does not take as a right click.
    q_.WaitOutDoubleClick();
    ASSERT_TRUE(q_.Click(icon, 3));
    XRect item;
    std::string seen;
    ASSERT_TRUE(WaitUntil([&] {
      const auto menu = q_.Find("menu", "popup");
      const auto entry = q_.Find("item", id);
      if (!menu || !entry) return false;
      item = ParseBox(entry->fields[4]);
      const XRect box = ParseBox(menu->fields[1]);
      const std::optional<XRect> shown = q_.Session().WindowAt(item.x + item.width / 2, item.y + item.height / 2);
      seen = menu->fields[1] + " shown " +
             (shown ? std::to_string(shown->x) + "," + std::to_string(shown->y) + "," + std::to_string(shown->width) +
                          "," + std::to_string(shown->height)
                    : std::string("nothing"));
      return shown && shown->x == box.x && shown->y == box.y && shown->width == box.width &&
             shown->height == box.height;
    }, kWaitMs)) << seen;
    ASSERT_TRUE(q_.Click(item));
    ASSERT_TRUE(WaitUntil([&] { return !q_.Find("menu").has_value(); }, kWaitMs));

  }

  // The X windows of the shown version dialogs, oldest first.
  std::vector<std::uint32_t> VersionDialogs() const {
    std::vector<std::uint32_t> shown;
    for (const ReportRecord& r : q_.WindowsOf(100)) {
      if (r.Named("visible") == "1") shown.push_back(QuentorOnScreen::XWindowOf(r));
    }
    return shown;
  }

  // What the X server says of a modal window over its owner: transient for
  // it, stacked above it, and the window that has the keyboard.
  bool OnTopWithTheFocus(std::uint32_t window, std::uint32_t owner) const {
    XSession& x = const_cast<QuentorOnScreen&>(q_).Session();
    return window != 0 && x.TransientFor(window) == owner && x.StackedAbove(window, owner) &&
           x.ActiveWindow() == window && x.WmState(window) == 1;
  }

  // What the X server says of the windows, for a failure message.
  std::string XView(const std::vector<std::uint32_t>& windows) {
    std::string out = "active " + std::to_string(q_.Session().ActiveWindow()) + ", stacking";
    for (std::uint32_t w : q_.Session().Stacking()) out += " " + std::to_string(w);
    for (std::uint32_t w : windows) {
      out += "; " + std::to_string(w) + ": transient for " + std::to_string(q_.Session().TransientFor(w)) +
             ", WM_STATE " + std::to_string(q_.Session().WmState(w));
    }
    return out;
  }

  // WM_STATE of the status window and what the report says of it.
  bool MainWindowIs(int wmState, const char* visible, const char* iconic) {
    const std::uint32_t xid = q_.MainXWindow();
    const auto w = q_.MainWindow();
    return xid != 0 && w && q_.Session().WmState(xid) == wmState && w->Named("visible") == visible &&
           w->Named("iconic") == iconic;
  }

  QuentorOnScreen q_;
};

std::size_t LinesOf(const std::string& path) {
  std::ifstream in(path);
  std::size_t n = 0;
  for (std::string line; std::getline(in, line);) ++n;
  return n;
}

TEST_F(QuentorGui, FirstStartShowsTheNoticesThenTheWindowAtTheTemplatePlaceWithTheReadings) {
  // No profile: a first start. The two notices come before the window.
  ASSERT_TRUE(q_.Start());
  const char* notices[] = {"ドキュメントを良く読んでからご利用下さい。", "ウィンドウ表示に関する情報を初期化しました。"};
  for (const char* notice : notices) {
    SCOPED_TRACE(notice);
    std::optional<ReportRecord> box;
    ASSERT_TRUE(WaitUntil([&] { return (box = q_.Find("box")) && Unescape(box->Named("text")) == notice; }, kWaitMs))
        << q_.Log();
    EXPECT_EQ(Unescape(box->Named("title")), "インフォメーション情報");
    const auto window = q_.MainWindow();
    ASSERT_TRUE(window);
    EXPECT_EQ(window->Named("visible"), "0");
    if (notice == notices[0]) q_.Screenshot("quentor-first-start-notice");
    ASSERT_NO_FATAL_FAILURE(PressOk(q_, notice, kWaitMs));
  }

  ASSERT_TRUE(WaitUntil([&] {
    const auto w = q_.MainWindow();
    return w && w->Named("visible") == "1" && q_.ControlText(1001) == "52.5";
  }, kWaitMs)) << q_.Log();
  const ReportRecord w = *q_.MainWindow();
  EXPECT_EQ(Unescape(w.Named("title")), "VANTRELL");
  EXPECT_EQ(w.Named("decoration"), "titled");
  // Template 102 sits at 0, 0: the frame's corner is the screen's corner,
  // and the client area lies where the window manager's frame puts it.
  const std::vector<int> rect = ParseNumbers(w.Named("rect"));
  EXPECT_EQ(rect[0], 0);
  EXPECT_EQ(rect[1], 0);
  const std::uint32_t xid = q_.MainXWindow();
  ASSERT_NE(xid, 0u);
  ASSERT_TRUE(WaitUntil([&] { return q_.Session().FrameExtents(xid).has_value(); }, kWaitMs));
  const auto frame = *q_.Session().FrameExtents(xid);  // left, right, top, bottom
  const XRect client = *q_.Session().ClientGeometry(xid);
  EXPECT_EQ(client.x, frame[0]);
  EXPECT_EQ(client.y, frame[2]);
  // 138 x 107 dialog units of the dialog font.
  const std::vector<int> units = ParseNumbers(w.Named("units"));
  EXPECT_EQ(client.width, (138 * units[0] + 2) / 4);
  EXPECT_EQ(client.height, (107 * units[1] + 4) / 8);
  EXPECT_EQ(rect[2], client.x + client.width + frame[1]);
  EXPECT_EQ(rect[3], client.y + client.height + frame[3]);

  for (const ExpectedText& e : kBoardTexts) EXPECT_EQ(q_.ControlText(e.control), e.text) << "control " << e.control;
  q_.Screenshot("quentor-window");
}

// Started from the menu on a machine where no road reaches the ports: the box
// the user sees names the next steps below the driver's message, and after
// OK standard error repeats them (a window's box is not on it).
TEST_F(QuentorGui, WithoutPortAccessTheBoxGivesTheNextSteps) {
  q_.WriteProfile("");
  ASSERT_TRUE(q_.StartOnBoard("hw", {"QUENTOR_GATE=" + q_.Session().Dir() + "/no-gate.sock"}));
  const std::string steps =
      "To read an LM78 board through the port-access service, install and start it with sudo "
      "queninst -i, and join its group quentor: sudo usermod -aG quentor $USER, then log in "
      "again.\nWhere the kernel's drivers publish the chips: quentor --board hwmon reads the LM78 "
      "and LM75s, quentor --board auto any chips it knows.\nTo try the program without hardware: "
      "quentor --board sim (the example board) or quentor --board sim:FILE.";
  std::optional<ReportRecord> box;
  ASSERT_TRUE(WaitUntil([&] { return (box = q_.Find("box")).has_value(); }, kWaitMs)) << q_.Log();
  EXPECT_EQ(Unescape(box->Named("text")), "補助デバイスドライバが動作していません。\n\n" + steps);
  q_.Screenshot("quentor-no-port-access");
  const auto ok = q_.Find("button");
  ASSERT_TRUE(ok);
  ASSERT_TRUE(q_.Click(ParseBox(ok->fields[0])));
  EXPECT_EQ(q_.WaitForExit(), 1);
  EXPECT_NE(q_.Log().find(steps + "\n"), std::string::npos) << q_.Log();
}

// An autostarted monitor whose second LM75 is missing: the box that says so
// opens once the window is on screen and has measured, and while nobody has
// answered it the window shows the readings, the missing one as "*".
TEST_F(QuentorGui, TheAbsentChipBoxComesAfterTheWindowHasMeasured) {
  std::ofstream(q_.ScenarioPath(), std::ios::app) << "[LM75:0x48]\nPRESENT=0\n";
  q_.WriteProfile("MonitorWait=0\n");
  ASSERT_TRUE(q_.Start());
  std::optional<ReportRecord> box;
  ASSERT_TRUE(WaitUntil([&] {
    const auto w = q_.MainWindow();
    box = q_.Find("box");
    return box && w && w->Named("visible") == "1" && q_.ControlText(1001) == "52.5" &&
           q_.ControlText(1016) == "*";
  }, kWaitMs)) << q_.Log();
  EXPECT_EQ(Unescape(box->Named("text")), "SMBus 0xe800のアドレス0x48のLM75が応答しません。");
  q_.Screenshot("quentor-absent-chip-box");
  const auto ok = q_.Find("button");
  ASSERT_TRUE(ok);
  ASSERT_TRUE(q_.Click(ParseBox(ok->fields[0])));
  ASSERT_TRUE(WaitUntil([&] { return !q_.Find("box").has_value(); }, kWaitMs));
  EXPECT_EQ(q_.ControlText(1016), "*");
}

TEST_F(QuentorGui, DoubleClickTakesTheCaptionBarAwayAndBringsItBackWithTheReadingsInPlace) {
  q_.WriteProfile("");
  StartAndWaitForReadings();
  const std::uint32_t xid = q_.MainXWindow();
  ASSERT_TRUE(WaitUntil([&] { return q_.Session().FrameExtents(xid).has_value(); }, kWaitMs));
  const XRect before = *q_.Session().ClientGeometry(xid);
  const auto titled = *q_.Session().FrameExtents(xid);
  const std::optional<XRect> reading = q_.ControlBox(1001);
  ASSERT_TRUE(reading);

  // On the label "CPU", which lets the clicks through to the window.
  const std::optional<XRect> label = q_.LabelBox("CPU");
  ASSERT_TRUE(label);
  ASSERT_TRUE(q_.Click(*label, 1, 2));
  ASSERT_TRUE(WaitUntil([&] {
    const auto w = q_.MainWindow();
    const auto e = q_.Session().FrameExtents(xid);
    const XRect now = *q_.Session().ClientGeometry(xid);
    return w && w->Named("decoration") == "bordered" && e && (*e)[2] < titled[2] && now.x == before.x &&
           now.y == before.y;
  }, kWaitMs)) << "client at " << q_.Session().ClientGeometry(xid)->x << "," << q_.Session().ClientGeometry(xid)->y;
  const ReportRecord bare = *q_.MainWindow();
  EXPECT_EQ(std::stoul(bare.Named("style"), nullptr, 16) & 0x00C00000u, 0x00400000u);  // WS_DLGFRAME, no caption
  EXPECT_EQ(ParseNumbers(bare.Named("rect"))[1], std::stoi(q_.Find("metrics")->Named("caption")));
  const std::optional<XRect> readingNow = q_.ControlBox(1001);
  EXPECT_EQ(readingNow->x, reading->x);
  EXPECT_EQ(readingNow->y, reading->y);
  q_.Screenshot("quentor-no-caption-bar");

  ASSERT_TRUE(q_.Click(*label, 1, 2));
  ASSERT_TRUE(WaitUntil([&] {
    const auto w = q_.MainWindow();
    const auto e = q_.Session().FrameExtents(xid);
    const XRect now = *q_.Session().ClientGeometry(xid);
    return w && w->Named("decoration") == "titled" && e && (*e)[2] == titled[2] && now.x == before.x &&
           now.y == before.y;
  }, kWaitMs));
  EXPECT_EQ(ParseNumbers(q_.MainWindow()->Named("rect"))[1], 0);
  q_.Screenshot("quentor-caption-bar-back");
}

TEST_F(QuentorGui, LeftClicksOnTheTrayIconPauseAndResumeTheMonitor) {
  q_.WriteProfile("");
  StartAndWaitForReadings();
  const XRect icon = IconOnScreen();
  // 52.5 ℃ against a warning limit of 60: the coolest heat level.
  ASSERT_TRUE(WaitUntil([&] { return Tray()->Named("resource") == "136"; }, kWaitMs));
  EXPECT_EQ(RedPixelsOfTheIcon(), 0);

  ASSERT_TRUE(q_.Click(icon));

  ASSERT_TRUE(WaitUntil([&] { return Tray()->Named("resource") == "140" && RedPixelsOfTheIcon() > 0; }, kWaitMs))
      << "icon at " << Tray()->fields[4] << ", " << Tray()->Named("resource");
  q_.Screenshot("quentor-tray-paused");
  q_.Session().Screenshot(ScreenshotDir() + "/quentor-tray-icon-paused.png",
                          XRect{icon.x - 8, icon.y - 4, icon.width + 16, icon.height + 8}, 8);
  // The menu says so too.
  ASSERT_TRUE(q_.Click(icon, 3));
  ASSERT_TRUE(WaitUntil([&] { return q_.Find("item", "32771").has_value(); }, kWaitMs));
  EXPECT_EQ(q_.Find("item", "32771")->Named("checked"), "1");
  ASSERT_TRUE(q_.Session().Xdotool({"key", "Escape"}));
  ASSERT_TRUE(WaitUntil([&] { return !q_.Find("menu").has_value(); }, kWaitMs));

  // Well apart from the first, so that the two clicks are not a double click.
  std::this_thread::sleep_for(std::chrono::milliseconds(600));
  ASSERT_TRUE(q_.Click(icon));
  ASSERT_TRUE(WaitUntil([&] { return Tray()->Named("resource") == "136" && RedPixelsOfTheIcon() == 0; }, kWaitMs));
  q_.Screenshot("quentor-tray-running");
  q_.Session().Screenshot(ScreenshotDir() + "/quentor-tray-icon-running.png",
                          XRect{icon.x - 8, icon.y - 4, icon.width + 16, icon.height + 8}, 8);
}

TEST_F(QuentorGui, TrayMenuShowsElevenItemsWithCheckMarksAndItsExitSavesTheSettings) {
  q_.WriteProfile("");  // no placement yet: the exit must write it
  StartAndWaitForReadings();
  const XRect icon = IconOnScreen();

  auto openMenu = [&] {
    ASSERT_TRUE(q_.Click(icon, 3));
    ASSERT_TRUE(WaitUntil([&] { return q_.Find("menu", "popup").has_value() && q_.Find("item").has_value(); },
                          kWaitMs));
  };
  openMenu();
  struct Item {
    const char* id;
    const char* text;
    const char* checked;
  } expected[] = {
      {"32771", "モニタの一時停止", "0"}, {"32772", "高精度モニタ", "0"},     {"32773", "常に手前に表示", "0"},
      {"32774", "警告画面を表示", "1"},   {"32775", "ウィンドウを隠す", "0"}, {"32776", "終了時に設定保存", "1"},
      {"0", "", "0"},                     {"32777", "即時計測を行う", "0"},   {"32778", "新しい設定を反映", "0"},
      {"32779", "現在の設定を保存", "0"}, {"32780", "バージョン情報", "0"},   {"0", "", "0"},
      {"32781", "プログラムの終了", "0"},
  };
  std::vector<ReportRecord> items;
  for (const ReportRecord& r : q_.Report()) {
    if (r.kind == "item") items.push_back(r);
  }
  ASSERT_EQ(items.size(), std::size(expected));
  for (size_t i = 0; i < items.size(); ++i) {
    SCOPED_TRACE(expected[i].text);
    EXPECT_EQ(items[i].fields[0], expected[i].id);
    EXPECT_EQ(items[i].Named("checked"), expected[i].checked);
    EXPECT_EQ(items[i].Named("separator"), std::string(expected[i].id) == "0" ? "1" : "0");
    if (std::string(expected[i].id) != "0") {
      EXPECT_EQ(Unescape(items[i].fields.back()), expected[i].text);
    }
  }
  q_.Screenshot("quentor-tray-menu");

  // "プログラムの終了", then Cancel: the monitor goes on.
  auto chooseExit = [&] {
    ASSERT_TRUE(q_.Click(ParseBox(q_.Find("item", "32781")->fields[4])));
    ASSERT_TRUE(WaitUntil([&] { return q_.Find("box").has_value() && q_.Find("button").has_value(); }, kWaitMs));
    const ReportRecord box = *q_.Find("box");
    EXPECT_EQ(Unescape(box.Named("title")), "終了の確認");
    EXPECT_EQ(Unescape(box.Named("text")), "プログラムを終了しますか？");
  };
  chooseExit();
  std::vector<ReportRecord> buttons;
  for (const ReportRecord& r : q_.Report()) {
    if (r.kind == "button") buttons.push_back(r);
  }
  ASSERT_EQ(buttons.size(), 2u);
  EXPECT_EQ(buttons[0].fields.back(), "OK");
  EXPECT_EQ(buttons[0].Named("default"), "1");
  EXPECT_EQ(buttons[1].fields.back(), "キャンセル");
  q_.Screenshot("quentor-exit-question");
  ASSERT_TRUE(q_.Click(ParseBox(buttons[1].fields[0])));
  ASSERT_TRUE(WaitUntil([&] { return !q_.Find("box").has_value(); }, kWaitMs));
  EXPECT_TRUE(q_.Running());
  EXPECT_FALSE(q_.ProfileValue("Left").has_value());

  // Again, and OK: the monitor ends normally and writes the settings.
  const std::vector<int> rect = ParseNumbers(q_.MainWindow()->Named("rect"));
  openMenu();
  chooseExit();
  std::optional<ReportRecord> ok;
  for (const ReportRecord& r : q_.Report()) {
    if (r.kind == "button" && r.fields.back() == "OK") ok = r;
  }
  ASSERT_TRUE(ok);
  ASSERT_TRUE(q_.Click(ParseBox(ok->fields[0])));
  EXPECT_EQ(q_.WaitForExit(), 0) << q_.Log();
  EXPECT_EQ(q_.ProfileValue("Left"), std::to_string(rect[0]));
  EXPECT_EQ(q_.ProfileValue("Top"), std::to_string(rect[1]));
  EXPECT_EQ(q_.ProfileValue("Right"), std::to_string(rect[2]));
  EXPECT_EQ(q_.ProfileValue("Bottom"), std::to_string(rect[3]));
  EXPECT_EQ(q_.ProfileValue("Style"), "1");
  EXPECT_EQ(q_.ProfileValue("Iconic"), "0");
  EXPECT_EQ(q_.ProfileValue("NoSave"), "0");
  // No Qt warning or other complaint on standard error in a normal run.
  EXPECT_EQ(q_.Log(), "");
}

TEST_F(QuentorGui, VersionDialogOpensFromTheWindowMenuAndFromTheTrayMenu) {
  q_.WriteProfile("");
  StartAndWaitForReadings();
  auto aboutBox = [&] {
    for (const ReportRecord& r : q_.Report()) {
      if (r.kind == "window" && r.Named("template") == "100" && r.Named("visible") == "1") return true;
    }
    return false;
  };
  // A single right click on the window opens its window menu, whose last
  // item is the system menu's extra item.
  const std::optional<XRect> label = q_.LabelBox("Fan1");
  ASSERT_TRUE(label);
  ASSERT_TRUE(q_.Click(*label, 3));
  ASSERT_TRUE(WaitUntil([&] { return q_.Find("menu", "system").has_value() && q_.Find("item", "16").has_value(); },
                        kWaitMs));
  EXPECT_EQ(Unescape(q_.Find("item", "16")->fields.back()), "ﾊﾞｰｼﾞｮﾝ情報(&A)");
  q_.Screenshot("quentor-window-menu");
  ASSERT_TRUE(q_.Click(ParseBox(q_.Find("item", "16")->fields[4])));
  ASSERT_TRUE(WaitUntil(aboutBox, kWaitMs));
  EXPECT_EQ(q_.ControlText(1016, 100), "Version 1.50");
  // The status window takes no input while the dialog runs.
  EXPECT_EQ(q_.MainWindow()->Named("enabled"), "0");
  q_.Screenshot("quentor-version-dialog");
  ASSERT_TRUE(q_.Session().Xdotool({"key", "Escape"}));
  ASSERT_TRUE(WaitUntil([&] { return !aboutBox() && q_.MainWindow()->Named("enabled") == "1"; }, kWaitMs));

  // The tray menu's "バージョン情報" opens the same dialog; OK closes it.
  const XRect icon = IconOnScreen();
  ASSERT_TRUE(q_.Click(icon, 3));
  ASSERT_TRUE(WaitUntil([&] { return q_.Find("item", "32780").has_value(); }, kWaitMs));
  ASSERT_TRUE(q_.Click(ParseBox(q_.Find("item", "32780")->fields[4])));
  ASSERT_TRUE(WaitUntil(aboutBox, kWaitMs));
  std::optional<XRect> ok;
  for (const ReportRecord& r : q_.Report()) {
    if (r.kind == "control" && r.fields[0] != "0" && r.fields[1] == "1") ok = ParseBox(r.fields[3]);
  }
  ASSERT_TRUE(ok);
  ASSERT_TRUE(q_.Click(*ok));
  ASSERT_TRUE(WaitUntil([&] { return !aboutBox(); }, kWaitMs));
  EXPECT_TRUE(q_.Running());
}

TEST_F(QuentorGui, RightDoubleClickMinimisesWithTheTemperaturesAsTitleAndTip) {
  q_.WriteProfile("");
  StartAndWaitForReadings();
  const std::uint32_t xid = q_.MainXWindow();
  const std::optional<XRect> label = q_.LabelBox("SYS");
  ASSERT_TRUE(label);
  ASSERT_TRUE(q_.Click(*label, 3, 2));
  const std::string temperatures = "52.5℃/41.0℃/33.0℃";
  ASSERT_TRUE(WaitUntil([&] {
    const auto w = q_.MainWindow();
    const auto t = Tray();
    return w && w->Named("iconic") == "1" && Unescape(w->Named("title")) == temperatures && t &&
           Unescape(t->fields.back()) == temperatures && !q_.Session().IsViewable(xid);
  }, kWaitMs));
  q_.Screenshot("quentor-minimised");

  // Restored from the task bar (by the window manager): "VANTRELL" again.
  ASSERT_TRUE(q_.Session().Xdotool({"windowactivate", std::to_string(xid)}));
  ASSERT_TRUE(WaitUntil([&] {
    const auto w = q_.MainWindow();
    const auto t = Tray();
    return w && w->Named("iconic") == "0" && Unescape(w->Named("title")) == "VANTRELL" && t &&
           Unescape(t->fields.back()) == "VANTRELL" && q_.Session().IsViewable(xid);
  }, kWaitMs));
}

TEST_F(QuentorGui, MeasurementsLeaveTheWindowTheUserTypesInActiveAndOnTop) {
  const std::string history = q_.Session().Dir() + "/history.log";
  q_.WriteProfile("MonitorTimer=2\nLogFile=" + history + "\n");
  StartAndWaitForReadings();
  const std::uint32_t monitor = q_.MainXWindow();
  ASSERT_NE(monitor, 0u);
  // The monitor comes forward as it starts, as a program does; the user then
  // turns to a terminal.
  ASSERT_TRUE(WaitUntil([&] { return MainWindowIs(1, "1", "0") && q_.Session().ActiveWindow() == monitor; },
                        kWaitMs));

  // A terminal over the monitor, where the user is typing.
  const pid_t xterm = Spawn({"xterm", "-T", "terminal", "-geometry", "40x8+20+20"}, {}, "");
  ASSERT_GT(xterm, 0);
  std::uint32_t terminal = 0;
  ASSERT_TRUE(WaitUntil([&] {
    const std::vector<std::uint32_t> found = q_.Session().WindowsTitled("terminal");
    terminal = found.empty() ? 0 : found.front();
    return terminal != 0 && q_.Session().WmState(terminal) == 1;
  }, kWaitMs));
  ASSERT_TRUE(q_.Session().Xdotool({"windowactivate", std::to_string(terminal)}));
  ASSERT_TRUE(WaitUntil([&] {
    return q_.Session().ActiveWindow() == terminal && q_.Session().StackedAbove(terminal, monitor);
  }, kWaitMs));

  // Three measurement passes (each writes its history line after showing
  // the window with ApplyTaskBar(1)).
  const std::size_t before = LinesOf(history);
  std::string changes;  // when the keyboard went elsewhere, for the failure message
  std::uint32_t last = terminal;
  ASSERT_TRUE(WaitUntil([&] {
    const std::uint32_t now = q_.Session().ActiveWindow();
    if (now != last) changes += " to " + std::to_string(now) + " after " + std::to_string(LinesOf(history) - before);
    last = now;
    return LinesOf(history) >= before + 3;
  }, 30000));
  EXPECT_EQ(q_.Session().ActiveWindow(), terminal) << "active changed" << changes;
  EXPECT_TRUE(q_.Session().StackedAbove(terminal, monitor));
  EXPECT_TRUE(MainWindowIs(1, "1", "0"));
  kill(xterm, SIGTERM);
  waitpid(xterm, nullptr, 0);
}

TEST_F(QuentorGui, VersionDialogAndExitQuestionOpenAboveTheirOwnerWithTheFocusAndAnswerTheKeys) {
  q_.WriteProfile("");
  StartAndWaitForReadings();
  const std::uint32_t monitor = q_.MainXWindow();

  // From the tray menu: transient for the status window, above it, with the
  // keyboard, so that Escape closes it.
  ChooseFromTrayMenu("32780");
  std::vector<std::uint32_t> dialogs;
  auto onlyOneAbove = [&](std::uint32_t owner) {
    dialogs = VersionDialogs();
    return dialogs.size() == 1 && OnTopWithTheFocus(dialogs[0], owner);
  };
  ASSERT_TRUE(WaitUntil([&] { return onlyOneAbove(monitor); }, kWaitMs)) << XView(dialogs);
  const std::uint32_t first = dialogs[0];

  // Chosen again while it is open: the second dialog belongs to the first
  // and opens above it, never out of sight.
  ChooseFromTrayMenu("32780");
  ASSERT_TRUE(WaitUntil([&] {
    dialogs = VersionDialogs();
    return dialogs.size() == 2 && dialogs[0] == first && OnTopWithTheFocus(dialogs[1], first);
  }, kWaitMs)) << XView(dialogs);
  ASSERT_TRUE(q_.Session().Xdotool({"key", "Escape"}));
  ASSERT_TRUE(WaitUntil([&] { return onlyOneAbove(monitor) && dialogs[0] == first; }, kWaitMs))
      << XView(dialogs) << "\n" << q_.ReadReportText();
  ASSERT_TRUE(q_.Session().Xdotool({"key", "Escape"}));
  ASSERT_TRUE(WaitUntil([&] { return VersionDialogs().empty() && q_.MainWindow()->Named("enabled") == "1"; }, kWaitMs));

  // From the window menu; Enter answers its default button, OK.
  const std::optional<XRect> label = q_.LabelBox("Fan2");
  ASSERT_TRUE(label);
  ASSERT_TRUE(q_.Click(*label, 3));
  ASSERT_TRUE(WaitUntil([&] { return q_.Find("item", "16").has_value(); }, kWaitMs));
  ASSERT_TRUE(q_.Click(ParseBox(q_.Find("item", "16")->fields[4])));
  ASSERT_TRUE(WaitUntil([&] { return onlyOneAbove(monitor); }, kWaitMs)) << XView(dialogs);
  ASSERT_TRUE(q_.Session().Xdotool({"key", "Return"}));
  ASSERT_TRUE(WaitUntil([&] { return VersionDialogs().empty(); }, kWaitMs));

  // The exit question, the same way: Escape is Cancel, Enter is OK.
  auto question = [&] {
    const auto box = q_.Find("box");
    return box ? QuentorOnScreen::XWindowOf(*box) : 0u;
  };
  ChooseFromTrayMenu("32781");
  ASSERT_TRUE(WaitUntil([&] { return OnTopWithTheFocus(question(), monitor); }, kWaitMs)) << XView({question()});
  ASSERT_TRUE(q_.Session().Xdotool({"key", "Escape"}));
  ASSERT_TRUE(WaitUntil([&] { return !q_.Find("box").has_value(); }, kWaitMs));
  EXPECT_TRUE(q_.Running());
  ChooseFromTrayMenu("32781");
  ASSERT_TRUE(WaitUntil([&] { return OnTopWithTheFocus(question(), monitor); }, kWaitMs)) << XView({question()});
  ASSERT_TRUE(q_.Session().Xdotool({"key", "Return"}));
  EXPECT_EQ(q_.WaitForExit(), 0) << q_.Log();
}

TEST_F(QuentorGui, IconicOneStartsTheWindowMinimisedAndTheExitKeepsIt) {
  q_.WriteProfile("Iconic=1\n");
  ASSERT_TRUE(q_.Start());
  const std::string temperatures = "52.5℃/41.0℃/33.0℃";
  ASSERT_TRUE(WaitUntil([&] {
    const auto w = q_.MainWindow();
    const auto t = Tray();
    return MainWindowIs(3, "1", "1") && !q_.Session().IsViewable(q_.MainXWindow()) &&
           Unescape(w->Named("title")) == temperatures && t && Unescape(t->fields.back()) == temperatures;
  }, kWaitMs)) << "WM_STATE " << q_.Session().WmState(q_.MainXWindow()) << "; " << q_.ReadReportText();
  q_.Signal(SIGTERM);
  EXPECT_EQ(q_.WaitForExit(), 0) << q_.Log();
  EXPECT_EQ(q_.ProfileValue("Iconic"), "1");
}

TEST_F(QuentorGui, HiddenAndShownAgainTheWindowComesBackInTheStateItHad) {
  q_.WriteProfile("");
  StartAndWaitForReadings();
  const std::uint32_t xid = q_.MainXWindow();
  const std::optional<XRect> label = q_.LabelBox("SYS");
  ASSERT_TRUE(label);
  // Minimised by a right double click, restored from the task bar.
  ASSERT_TRUE(q_.Click(*label, 3, 2));
  ASSERT_TRUE(WaitUntil([&] { return MainWindowIs(3, "1", "1"); }, kWaitMs));
  ASSERT_TRUE(q_.Session().Xdotool({"windowactivate", std::to_string(xid)}));
  ASSERT_TRUE(WaitUntil([&] { return MainWindowIs(1, "1", "0") && q_.Session().IsViewable(xid); }, kWaitMs));

  // "ウィンドウを隠す" twice: hidden, then back restored.
  struct Step {
    int wmState;
    const char* visible;
    const char* iconic;
  };
  auto hideAndShow = [&](const Step& back) {
    ChooseFromTrayMenu("32775");
    ASSERT_TRUE(WaitUntil([&] { return MainWindowIs(0, "0", back.iconic); }, kWaitMs));
    ChooseFromTrayMenu("32775");
    ASSERT_TRUE(WaitUntil([&] { return MainWindowIs(back.wmState, back.visible, back.iconic); }, kWaitMs))
        << "WM_STATE " << q_.Session().WmState(xid) << "\n" << q_.ReadReportText() << q_.Log();
  };
  hideAndShow({1, "1", "0"});
  EXPECT_TRUE(q_.Session().IsViewable(xid));
  EXPECT_EQ(Unescape(q_.MainWindow()->Named("title")), "VANTRELL");

  // Hidden while minimised, it comes back minimised.
  ASSERT_TRUE(q_.Click(*q_.LabelBox("SYS"), 3, 2));
  ASSERT_TRUE(WaitUntil([&] { return MainWindowIs(3, "1", "1"); }, kWaitMs));
  hideAndShow({3, "1", "1"});
  q_.Signal(SIGTERM);
  EXPECT_EQ(q_.WaitForExit(), 0) << q_.Log();
  EXPECT_EQ(q_.ProfileValue("Iconic"), "1");
}

TEST_F(QuentorGui, AHeadlessRunBeforeTheWindowRunLeavesEveryControlOnScreen) {
  // README's order on a fresh profile: first in a terminal, then with the
  // display.
  ASSERT_EQ(q_.RunHeadless(), 0) << q_.HeadlessLog();
  for (const char* key : {"Left", "Top", "Right", "Bottom"}) EXPECT_FALSE(q_.ProfileValue(key).has_value()) << key;

  auto everyControlOnScreen = [&] {
    const auto w = q_.MainWindow();
    const std::uint32_t xid = q_.MainXWindow();
    if (!w || xid == 0 || !q_.Session().IsViewable(xid)) return false;
    const XRect client = *q_.Session().ClientGeometry(xid);
    const std::vector<int> units = ParseNumbers(w->Named("units"));
    if (client.width != (138 * units[0] + 2) / 4 || client.height != (107 * units[1] + 4) / 8) return false;
    int controls = 0;
    for (const ReportRecord& r : q_.Report()) {
      if (r.kind != "control" || r.fields[0] != w->fields[0]) continue;
      const XRect c = ParseBox(r.fields[3]);
      if (c.x < client.x || c.y < client.y || c.x + c.width > client.x + client.width ||
          c.y + c.height > client.y + client.height) {
        return false;
      }
      ++controls;
    }
    return controls > 0;
  };
  StartAndWaitForReadings();
  ASSERT_TRUE(WaitUntil(everyControlOnScreen, kWaitMs)) << q_.ReadProfile();
  const std::vector<int> shown = ParseNumbers(q_.MainWindow()->Named("rect"));
  q_.Signal(SIGTERM);
  ASSERT_EQ(q_.WaitForExit(), 0) << q_.Log();
  EXPECT_EQ(q_.ProfileValue("Right"), std::to_string(shown[2]));
  EXPECT_EQ(q_.ProfileValue("Bottom"), std::to_string(shown[3]));

  // Another run in the terminal keeps the placement that the window stored.
  ASSERT_EQ(q_.RunHeadless(), 0) << q_.HeadlessLog();
  const char* edges[] = {"Left", "Top", "Right", "Bottom"};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(q_.ProfileValue(edges[i]), std::to_string(shown[i])) << edges[i];

  // A stored rectangle too small for the template (an older run's) opens
  // the window large enough for it all the same.
  q_.WriteProfile("Left=40\nTop=30\nRight=249\nBottom=193\n");
  StartAndWaitForReadings();
  EXPECT_TRUE(WaitUntil(everyControlOnScreen, kWaitMs));
  const std::vector<int> grown = ParseNumbers(q_.MainWindow()->Named("rect"));
  EXPECT_EQ(grown[0], 40);
  EXPECT_EQ(grown[1], 30);
}

// In a window the warning box holds the window thread until it is closed:
// the desktop notification must not wait for it (a person away from the
// screen is what it is for).
TEST_F(QuentorGui, TheWarningNotificationComesWhileTheWarningBoxIsStillOpen) {
  testing_support::TempFolder folder;
  testing_support::SessionBus bus(folder);
  ASSERT_FALSE(bus.Environment().empty()) << bus.Daemon().Err();
  ASSERT_TRUE(bus.StartNotificationServer());
  q_.AddEnvironment(bus.Environment());
  q_.WriteProfile("WarnNotify=1\nWarnCPUTemp=50\n");  // the board's CPU reads 52.5
  ASSERT_TRUE(q_.Start());
  std::optional<ReportRecord> box;
  ASSERT_TRUE(WaitUntil([&] {
    return (box = q_.Find("box")) && Unescape(box->Named("title")) == "ワーニング情報";
  }, kWaitMs)) << q_.Log();
  ASSERT_TRUE(WaitUntil([&] { return bus.Calls().size() == 1; }, kWaitMs)) << q_.Log();
  const auto open = q_.Find("box");
  ASSERT_TRUE(open);
  EXPECT_EQ(Unescape(open->Named("title")), "ワーニング情報");
  const std::string call = bus.Calls()[0];
  EXPECT_NE(call.find("\turgency=2\t"), std::string::npos) << call;
  EXPECT_NE(call.find("・CPU温度が高温になっています。"), std::string::npos) << call;
  const auto ok = q_.Find("button");
  ASSERT_TRUE(ok);
  ASSERT_TRUE(q_.Click(ParseBox(ok->fields[0])));
  ASSERT_TRUE(WaitUntil([&] { return !q_.Find("box").has_value(); }, kWaitMs));
  EXPECT_EQ(bus.Calls().size(), 1u);
}

}  // namespace
}  // namespace guitest
