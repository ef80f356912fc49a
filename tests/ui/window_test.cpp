// The status window's frame on the simulated board through the headless
// backend: placement and caption bar, double clicks, minimised title and tip,
// Iconic and TaskBar from the profile, the temperature display button and
// the version dialog.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "tests/ui/status_window_fixture.h"
#include "ui/about_box.h"

namespace {

using testing_support::StatusWindowTest;
using win::HeadlessMetrics;

// CPU, PWR and SYS, in this order, as the unchanged example board gives them.
constexpr char kTemps[] = "45.5℃/38.0℃/30.0℃";

// Adds the user's actions to the base fixture. Each action helper posts or clicks and then runs
// the pending messages, so the effect is in place when it returns. A failed ASSERT in a helper
// leaves only that helper; the test itself goes on.
class Window : public StatusWindowTest {
 protected:
  // The extra text lands in the [QUENTOR] section, which is the last one in the quiet profile, so
  // it must be whole "Key=value" lines without a section header.
  std::string Profile(const std::string& extra) { return std::string(kQuietProfile) + extra; }
  win::HWND H() const { return window_->GetSafeHwnd(); }
  // A measurement as the measurement thread asks for it (also while the
  // window is minimised or hidden, when its button cannot be clicked).
  void TimedMeasurement() {
    ASSERT_TRUE(window_->PostMessage(WM_MEASURE));
    headless_->ProcessPending();
  }
  void DoubleClick(bool right) {
    ASSERT_TRUE(headless_->DoubleClick(H(), right));
    headless_->ProcessPending();
  }
  std::string Tip() const {
    const auto icons = headless_->NotifyIcons();
    // The placeholder keeps a missing icon apart from an icon with an empty tip.
    return icons.empty() ? std::string("(no icon)") : icons.front().tip;
  }
  void Press1015() {
    ASSERT_TRUE(headless_->ClickButton(H(), IDC_DISPLAYMODE));
    headless_->ProcessPending();
  }
  // One comparison covers all three fields, in the order CPU, PWR, SYS.
  std::string Temps() const {
    return Field(IDC_CPU) + " " + Field(IDC_PWR) + " " + Field(IDC_SYS);
  }
};

TEST_F(Window, FirstStartOpensAtTheTemplatePlaceWithCaptionAndAboutItem) {
  // No Version: the profile of a first start; the window placement keys are
  // removed, so the template places the window.
  WriteProfile("[QUENTOR]\nMonitorTimer=3600\nMonitorWait=3600000\nAnimeWait=3600000\n"
               "Top=300\nLeft=300\nRight=600\nBottom=600\nStyle=0\nIconic=1\n");
  StatusWindow& w = Open();
  win::HeadlessWindow* hw = Hwnd();
  const win::Rect r = w.GetWindowRect();
  EXPECT_EQ(r.left, 0);
  EXPECT_EQ(r.top, 0);
  // The template's 138 by 107 dialog units are the client area; the frame adds to both sides, the
  // caption to the height only.
  EXPECT_EQ(r.Width(), win::HeadlessDluToPixelsX(138) + 2 * HeadlessMetrics::kDialogFrame);
  EXPECT_EQ(r.Height(), win::HeadlessDluToPixelsY(107) + 2 * HeadlessMetrics::kDialogFrame +
                            HeadlessMetrics::kCaption);
  // The profile says Style=0 and Iconic=1, which would otherwise open the window without a caption
  // and minimised. On a first start neither counts.
  EXPECT_TRUE(hw->HasCaption());
  EXPECT_TRUE(w.IsWindowVisible());
  EXPECT_FALSE(w.IsIconic());
  EXPECT_FALSE(hw->IsTopMost());
  EXPECT_EQ(w.GetWindowText(), "VANTRELL");
  EXPECT_EQ(hw->IconResource(), IDR_MAINFRAME);
  const auto& items = hw->SystemMenuItems();
  ASSERT_EQ(items.size(), 2u);
  EXPECT_TRUE(items[0].separator);
  // The system uses the low four bits of a system command, so an item's own id must leave them
  // zero, as 0x10 does.
  EXPECT_EQ(items[1].id, 0x10u);
  EXPECT_EQ(items[1].text, "ﾊﾞｰｼﾞｮﾝ情報(&A)");
}

TEST_F(Window, StoredPlacementWinsAndTopMostHolds) {
  WriteProfile(Profile("Top=200\nLeft=100\nRight=313\nBottom=400\nTopMost=1\n"));
  StatusWindow& w = Open();
  // Rect takes left, top, right, bottom, while the profile text names Top first.
  EXPECT_EQ(w.GetWindowRect(), (win::Rect{100, 200, 313, 400}));
  EXPECT_TRUE(Hwnd()->HasCaption());
  EXPECT_TRUE(Hwnd()->IsTopMost());
}

// Right 50 lies left of Left 100 and Bottom equals Top, so the stored width is -50 and the height
// 0. The position is still used, and the size stays that of the template.
TEST_F(Window, RectangleWithoutSizeKeepsTheWindowSize) {
  WriteProfile(Profile("Top=200\nLeft=100\nRight=50\nBottom=200\n"));
  StatusWindow& w = Open();
  const win::Rect r = w.GetWindowRect();
  EXPECT_EQ(r.left, 100);
  EXPECT_EQ(r.top, 200);
  EXPECT_EQ(r.Width(), win::HeadlessDluToPixelsX(138) + 2 * HeadlessMetrics::kDialogFrame);
  EXPECT_GT(r.Height(), 0);
}

TEST_F(Window, DoubleClickTakesTheCaptionAwayAndBackWithTheReadingsInPlace) {
  WriteProfile(Profile("Top=200\nLeft=100\nRight=313\nBottom=400\n"));
  StatusWindow& w = Open();
  ClickMeasure();
  // Both rectangles are taken with the caption on; the two double clicks are measured against
  // them.
  const win::Rect client = Hwnd()->ClientRect();
  const win::Rect window = w.GetWindowRect();

  DoubleClick(false);
  EXPECT_FALSE(Hwnd()->HasCaption());
  EXPECT_FALSE(Hwnd()->HasSystemMenu());
  // The dialog frame bit is part of the caption style, so taking the caption away must not clear
  // it along with the rest.
  EXPECT_EQ(w.GetStyle() & win::WS_DLGFRAME, win::WS_DLGFRAME);
  EXPECT_EQ(Hwnd()->ClientRect(), client);
  // The window shrinks from the top by the height of the caption while its other three edges stay.
  // From a stored top of 200 the new top is 200 + kCaption, and the bottom remains 400.
  EXPECT_EQ(w.GetWindowRect(),
            (win::Rect{window.left, window.top + HeadlessMetrics::kCaption, window.right,
                       window.bottom}));
  EXPECT_EQ(w.CurrentSettings().Style.load(), 0);
  EXPECT_EQ(Field(IDC_CPU), "45.5");
  EXPECT_TRUE(w.IsWindowVisible());
  EXPECT_FALSE(headless_->ClickCloseButton(H()));  // no caption, no close button

  DoubleClick(false);
  EXPECT_TRUE(Hwnd()->HasCaption());
  EXPECT_TRUE(Hwnd()->HasSystemMenu());
  EXPECT_EQ(Hwnd()->ClientRect(), client);
  // Two toggles must give back the exact rectangle; any difference would add up with further
  // double clicks.
  EXPECT_EQ(w.GetWindowRect(), window);
  EXPECT_EQ(w.CurrentSettings().Style.load(), 1);
}

TEST_F(Window, StyleZeroStoredOpensWithoutCaptionAtTheStoredPlace) {
  WriteProfile(Profile("Top=200\nLeft=100\nRight=313\nBottom=400\n"));
  Open();
  DoubleClick(false);
  // Taken before Close, because Hwnd() needs the window that Close destroys. The second Open
  // builds a new window that knows the first one only through the profile.
  const win::Rect client = Hwnd()->ClientRect();
  Close();  // saves the settings
  EXPECT_NE(ProfileText().find("Style=0"), std::string::npos) << ProfileText();

  Open();
  EXPECT_FALSE(Hwnd()->HasCaption());
  EXPECT_EQ(Hwnd()->ClientRect(), client);
  EXPECT_FALSE(Hwnd()->HasSystemMenu());
}

// With Style 2 a double click only switches the stored value between 2 and 3. Rectangle, style
// bits and caption stay as the template made them.
TEST_F(Window, StyleTwoKeepsTheTemplateCaptionAndTogglesWithThree) {
  WriteProfile(Profile("Style=2\n"));
  StatusWindow& w = Open();
  const win::Rect window = w.GetWindowRect();
  const win::DWORD style = w.GetStyle();
  EXPECT_TRUE(Hwnd()->HasCaption());
  EXPECT_EQ(window.left, 0);
  EXPECT_EQ(window.top, 0);
  for (int expected : {3, 2, 3}) {
    DoubleClick(false);
    EXPECT_EQ(w.CurrentSettings().Style.load(), expected);
    EXPECT_EQ(w.GetWindowRect(), window);
    EXPECT_EQ(w.GetStyle(), style);
  }
}

TEST_F(Window, RightDoubleClickMinimisesWithTheTemperaturesInTitleAndTip) {
  StatusWindow& w = Open();
  ClickMeasure();
  // The quiet profile's long AnimeWait leaves the animation steps to the test. The tip is renewed
  // by such a step, not by the change of the title.
  w.AnimateStep();
  EXPECT_EQ(Tip(), "VANTRELL");

  DoubleClick(true);
  EXPECT_TRUE(w.IsIconic());
  EXPECT_EQ(w.GetWindowText(), kTemps);
  EXPECT_EQ(w.CaptionText(), kTemps);
  EXPECT_EQ(Tip(), "VANTRELL");  // until the next animation step
  w.AnimateStep();
  EXPECT_EQ(Tip(), kTemps);

  // Each measurement renews the title of the minimised window.
  SetBoard("LM75:0x49.TEMP=47.0");
  // Posted, since the button of a minimised window cannot be clicked. Only the CPU reading
  // changed, so only the first of the three numbers moves.
  TimedMeasurement();
  EXPECT_EQ(w.GetWindowText(), "47.0℃/38.0℃/30.0℃");

  ASSERT_TRUE(headless_->ChooseSystemMenuItem(H(), win::SC_RESTORE));
  headless_->ProcessPending();
  EXPECT_FALSE(w.IsIconic());
  EXPECT_EQ(w.GetWindowText(), "VANTRELL");
  // The title returns with the restore itself; the tip follows at the next step.
  w.AnimateStep();
  EXPECT_EQ(Tip(), "VANTRELL");
}

TEST_F(Window, IconicStartShowsStarsUntilTheFirstMeasurement) {
  WriteProfile(Profile("Iconic=1\n"));
  StatusWindow& w = Open();
  EXPECT_TRUE(w.IsIconic());
  EXPECT_EQ(w.GetWindowText(), "*℃/*℃/*℃");
  TimedMeasurement();
  EXPECT_EQ(w.GetWindowText(), kTemps);
  EXPECT_TRUE(w.IsIconic());
  // The restored rectangle goes to the profile, with Iconic 1.
  const win::Rect normal = w.GetNormalRect();
  Close();
  const std::string text = ProfileText();
  EXPECT_NE(text.find("Iconic=1"), std::string::npos) << text;
  // The newline ends the number, so that Left=10 does not match Left=100.
  EXPECT_NE(text.find("Left=" + std::to_string(normal.left) + "\n"), std::string::npos) << text;
  EXPECT_EQ(text.find("-32000"), std::string::npos) << text;
}

// The window is visible after Open and goes away only with the first measurement. The second one
// shows that a later pass does not bring it back.
TEST_F(Window, TaskBarZeroHidesTheWindowAtTheFirstMeasurement) {
  WriteProfile(Profile("TaskBar=0\n"));
  StatusWindow& w = Open();
  EXPECT_TRUE(w.IsWindowVisible());
  TimedMeasurement();
  EXPECT_FALSE(w.IsWindowVisible());
  EXPECT_EQ(headless_->NotifyIcons().size(), 1u);  // the icon stays
  TimedMeasurement();
  EXPECT_FALSE(w.IsWindowVisible());
}

TEST_F(Window, TaskBarAndTopMostActOnZeroAndOneOnly) {
  WriteProfile(Profile("TaskBar=2\nTopMost=2\n"));
  StatusWindow& w = Open();
  EXPECT_FALSE(Hwnd()->IsTopMost());
  TimedMeasurement();
  EXPECT_TRUE(w.IsWindowVisible());
  // Sets a known state first, so that the call with -1 can show it leaves a hidden window hidden.
  // The pair 1 and 7 does the same for the topmost state.
  w.ApplyTaskBar(0);
  EXPECT_FALSE(w.IsWindowVisible());
  w.ApplyTaskBar(-1);
  EXPECT_FALSE(w.IsWindowVisible());
  w.ApplyTaskBar(1);
  EXPECT_TRUE(w.IsWindowVisible());
  w.ApplyTopMost(1);
  w.ApplyTopMost(7);
  EXPECT_TRUE(Hwnd()->IsTopMost());
  w.ApplyTopMost(0);
  EXPECT_FALSE(Hwnd()->IsTopMost());
}

TEST_F(Window, DisplayButtonCyclesMaximaMinimaCurrent) {
  StatusWindow& w = Open();
  // The CPU gets 52.5, 30.0 and 45.5, so its maximum, minimum and current value all differ. The
  // other two readings do not change and show the same number in each mode.
  for (const char* t : {"52.5", "30.0", "45.5"}) {
    SetBoard(std::string("LM75:0x49.TEMP=") + t);
    ClickMeasure();
  }
  EXPECT_EQ(Temps(), "45.5 38.0 30.0");
  Press1015();
  EXPECT_EQ(Temps(), "<52.5 <38.0 <30.0");
  EXPECT_EQ(w.Texts().CPU.Get(), "<52.5");  // the texts themselves, not only the fields
  Press1015();
  EXPECT_EQ(Temps(), ">30.0 >38.0 >30.0");
  EXPECT_EQ(w.Texts().SYS.Get(), ">30.0");
  Press1015();
  EXPECT_EQ(Temps(), "45.5 38.0 30.0");

  // A measurement between two presses starts again at the maxima.
  Press1015();
  Press1015();
  ClickMeasure();
  EXPECT_EQ(Temps(), "45.5 38.0 30.0");
  // Two presses had reached the minima; the measurement puts the mode back to 0, so the next press
  // shows the maxima and not the current values.
  EXPECT_EQ(w.DisplayMode(), 0);
  Press1015();
  EXPECT_EQ(Temps(), "<52.5 <38.0 <30.0");
}

TEST_F(Window, DisplayButtonBeforeAnyMeasurementAndWithOwnMarkers) {
  WriteProfile(Profile("TempMaxChar=H\nTempMinChar=L\n"));
  StatusWindow& w = Open();
  Press1015();
  // Before any reading the maximum stands at -127 and the minimum at 128, so that a first reading
  // in between replaces both.
  EXPECT_EQ(Temps(), "H-127.0 H-127.0 H-127.0");
  Press1015();
  EXPECT_EQ(Temps(), "L128.0 L128.0 L128.0");
  Press1015();
  EXPECT_EQ(Temps(), "0.0 0.0 0.0");
  EXPECT_EQ(w.DisplayMode(), 0);
}

// Without TempMaxChar and TempMinChar in the profile the markers are < for the maxima and > for
// the minima.
TEST_F(Window, DefaultMarkersBeforeAnyMeasurement) {
  Open();
  Press1015();
  EXPECT_EQ(Temps(), "<-127.0 <-127.0 <-127.0");
  Press1015();
  EXPECT_EQ(Temps(), ">128.0 >128.0 >128.0");
}

// Runs the version dialog's loop: reads it and closes it with the key given.
class VersionDialog : public Window {
 protected:
  // Call this before the dialog is opened: the dialog runs its own message loop inside
  // ProcessPending, and the test gets control back only after it has closed. The hook acts from
  // within that loop.
  void CloseWith(bool enter) {
    headless_->SetIdleHook([this, enter] {
      win::HeadlessWindow* about = headless_->Find(IDD_ABOUTBOX);
      // Does nothing until the dialog is on the screen, and nothing again once the key has been
      // sent. The texts are read before the key, which closes the dialog.
      if (about == nullptr || !about->IsVisible() || seen_) return false;
      seen_ = true;
      title_ = about->GetTitle();
      version_ = about->GetItemText(IDC_VERSION);
      parentless_ = about->Owner().GetSafeHwnd() == static_cast<win::HWND>(about);
      return enter ? headless_->PressEnter(about) : headless_->PressEscape(about);
    });
  }
  bool seen_ = false;
  bool parentless_ = false;
  std::string title_, version_;
};

TEST_F(VersionDialog, SystemMenuItemOpensItAndEnterCloses) {
  Open();
  CloseWith(true);
  ASSERT_TRUE(headless_->ChooseSystemMenuItem(H(), 0x10));
  headless_->ProcessPending();
  // Without this check the test would also pass if the dialog had never opened, since Find gives
  // null then too.
  EXPECT_TRUE(seen_);
  EXPECT_EQ(title_, "バージョン情報");
  EXPECT_EQ(version_, "Version 1.50");
  EXPECT_EQ(headless_->Find(IDD_ABOUTBOX), nullptr);  // closed and destroyed
  EXPECT_TRUE(window_->IsWindowVisible());
}

TEST_F(VersionDialog, EscapeClosesIt) {
  Open();
  CloseWith(false);
  // The command arrives as 0x13; the window has to mask the low four bits to find its item 0x10.
  ASSERT_TRUE(window_->PostMessage(win::WM_SYSCOMMAND, 0x10 | 0x3));  // low bits are the system's
  headless_->ProcessPending();
  EXPECT_TRUE(seen_);
  EXPECT_EQ(version_, "Version 1.50");
  EXPECT_EQ(headless_->Find(IDD_ABOUTBOX), nullptr);
}

TEST(AboutBox, VersionTextFromTheProgramVersion) {
  // The text is there after construction alone; the dialog is never created here.
  AboutBox about(QuentorResources());
  EXPECT_EQ(about.VersionText(), "Version 1.50");
}

// Commands other than the version item must be passed on, or the window could not be minimised. No
// measurement has run yet, hence the stars in the title.
TEST_F(Window, OtherSystemCommandsReachTheFramework) {
  StatusWindow& w = Open();
  ASSERT_TRUE(headless_->ChooseSystemMenuItem(H(), win::SC_MINIMIZE));
  headless_->ProcessPending();
  EXPECT_TRUE(w.IsIconic());
  EXPECT_EQ(w.GetWindowText(), "*℃/*℃/*℃");
  EXPECT_EQ(headless_->Find(IDD_ABOUTBOX), nullptr);
}

TEST_F(Window, DragIconIsTheApplicationIcon) {
  Open();
  // Dispatch hands the message straight to the window and returns its answer, an icon handle
  // carried in an LRESULT. It is checked for null before it is read as one.
  const win::LRESULT icon = window_->Dispatch(win::WM_QUERYDRAGICON, 0, 0);
  ASSERT_NE(icon, 0);
  EXPECT_EQ(reinterpret_cast<win::HICON>(icon)->resource, IDR_MAINFRAME);
}

}  // namespace
