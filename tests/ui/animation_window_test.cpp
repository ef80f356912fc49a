// The animation steps of the status window's main icon on the simulated
// board: the paused picture, the warning sequence and where it resumes,
// AnimeDebug, and the animation thread itself.
#include <gtest/gtest.h>
#include <sched.h>

#include <string>
#include <vector>

#include "tests/ui/status_window_fixture.h"

namespace {

using testing_support::StatusWindowTest;

class Animation : public StatusWindowTest {
 protected:
  std::string Profile(const std::string& extra) { return std::string(kQuietProfile) + extra; }
  // The main icon is the first icon of the window (the network icon, when
  // the server runs, comes after it).
  int Picture() const {
    const auto icons = headless_->NotifyIcons();
    return icons.empty() ? -1 : icons.front().iconResource;
  }
  win::UINT MainIconId() const {
    const auto icons = headless_->NotifyIcons();
    return icons.empty() ? 0 : icons.front().id;
  }
  // The pictures of n steps.
  std::vector<int> Steps(int n) {
    std::vector<int> shown;
    for (int i = 0; i < n; ++i) {
      window_->AnimateStep();
      shown.push_back(Picture());
    }
    return shown;
  }
  void ClickIcon() {
    ASSERT_TRUE(headless_->ClickTrayIcon(MainIconId()));
    headless_->ProcessPending();
  }
};

TEST_F(Animation, StartShowsTheFirstPictureWithTheCaptionTip) {
  StatusWindow& w = Open();
  const auto icons = headless_->NotifyIcons();
  ASSERT_EQ(icons.size(), 1u);
  EXPECT_EQ(icons[0].iconResource, 136);
  EXPECT_EQ(icons[0].tip, "VANTRELL");
  EXPECT_EQ(icons[0].callbackMessage, WM_TRAYNOTIFY);
  EXPECT_EQ(icons[0].hWnd, w.GetSafeHwnd());
  EXPECT_NE(icons[0].id, 0u);
  EXPECT_EQ(w.Running(), 1);
}

TEST_F(Animation, HeatLevelOfTheMeasuredCpuTemperature) {
  WriteProfile(Profile("WarnCPUTemp=60\nWarnDialog=0\n"));
  StatusWindow& w = Open();
  struct {
    const char* temp;
    int picture;
  } cases[] = {{"45.5", 136}, {"56.0", 137}, {"58.0", 138}, {"59.5", 138}};
  // From 60.0 on the warnings check sets the warning state, and the
  // animation runs instead (the choice's own table has slot 3).
  for (const auto& c : cases) {
    SetBoard(std::string("LM75:0x49.TEMP=") + c.temp);
    ClickMeasure();
    w.AnimateStep();
    EXPECT_EQ(Picture(), c.picture) << c.temp;
  }
}

TEST_F(Animation, PauseShowsTheCrossedOutPictureAtTheNextStep) {
  WriteProfile(Profile("WarnDialog=0\n"));
  StatusWindow& w = Open();
  ClickMeasure();
  w.AnimateStep();
  EXPECT_EQ(Picture(), 136);

  ClickIcon();
  EXPECT_EQ(w.Running(), 0);
  EXPECT_EQ(Picture(), 136);  // until the next step
  EXPECT_EQ(Steps(2), (std::vector<int>{140, 140}));

  // Paused with a warning in force: still the crossed-out picture.
  SetBoard("LM75:0x49.TEMP=70.0");
  ClickMeasure();
  ASSERT_NE(w.WarningState(), 0);
  EXPECT_EQ(Steps(1), (std::vector<int>{140}));

  ClickIcon();
  EXPECT_EQ(w.Running(), 1);
  EXPECT_EQ(Steps(2), (std::vector<int>{136, 137}));  // the warning animation again
}

TEST_F(Animation, WarningRunsTheSequenceAndResumesWhereItStopped) {
  WriteProfile(Profile("WarnDialog=0\n"));
  StatusWindow& w = Open();
  SetBoard("LM75:0x49.TEMP=70.0");
  ClickMeasure();
  ASSERT_EQ(w.WarningState(), 1);
  EXPECT_EQ(Steps(7), (std::vector<int>{136, 137, 138, 139, 137, 136, 137}));

  // The warning ends: the heat level; when it comes back, the sequence goes on.
  SetBoard("LM75:0x49.TEMP=45.5");
  ClickMeasure();
  ASSERT_EQ(w.WarningState(), 0);
  EXPECT_EQ(Steps(1), (std::vector<int>{136}));
  SetBoard("LM75:0x49.TEMP=70.0");
  ClickMeasure();
  EXPECT_EQ(Steps(3), (std::vector<int>{138, 139, 137}));
}

TEST_F(Animation, AnimeDebugAnimatesWithoutAWarning) {
  WriteProfile(Profile("AnimeDebug=1\n"));
  StatusWindow& w = Open();
  // Before the first measurement the warning state is still 0.
  EXPECT_EQ(Steps(1), (std::vector<int>{136}));
  ClickMeasure();  // 45.5 against 60: no condition
  EXPECT_NE(w.WarningState(), 0);
  EXPECT_TRUE(headless_->MessageBoxes().empty());
  EXPECT_EQ(Steps(5), (std::vector<int>{136, 137, 138, 139, 137}));
}

TEST_F(Animation, MaximaShownByTheButtonCountAsZeroDegrees) {
  WriteProfile(Profile("WarnCPUTemp=47\n"));
  StatusWindow& w = Open();
  ClickMeasure();  // 45.5: within 2 degrees of the limit, no warning
  ASSERT_EQ(w.WarningState(), 0);
  EXPECT_EQ(Steps(1), (std::vector<int>{138}));
  ASSERT_TRUE(headless_->ClickButton(w.GetSafeHwnd(), IDC_DISPLAYMODE));
  headless_->ProcessPending();
  ASSERT_EQ(w.Texts().CPU.Get(), "<45.5");
  EXPECT_EQ(Steps(1), (std::vector<int>{136}));
  ClickMeasure();
  EXPECT_EQ(Steps(1), (std::vector<int>{138}));
}

TEST_F(Animation, ThreadStepsAtIdlePriorityAndStopsWithTheWindow) {
  // No first wait and an hour between steps: exactly one step of the thread.
  WriteProfile("[QUENTOR]\nVersion=1.50\nMonitorTimer=3600\nMonitorWait=3600000\n"
               "AnimeWait=0\nAnimeTimer=3600000\n");
  StatusWindow& w = Open();
  const win::DWORD self = static_cast<win::DWORD>(gettid());
  win::DWORD animator = 0;
  ASSERT_TRUE(headless_->PumpUntil([&] {
    for (const win::NotifyCall& call : headless_->NotifyHistory()) {
      if (call.message == win::NIM_MODIFY && call.thread != self) animator = call.thread;
    }
    return animator != 0;
  }));
  EXPECT_EQ(sched_getscheduler(static_cast<pid_t>(animator)), SCHED_IDLE);
  EXPECT_EQ(headless_->NotifyIcons().front().tip, "VANTRELL");
  (void)w;

  Close();
  EXPECT_TRUE(headless_->NotifyIcons().empty());
  const auto history = headless_->NotifyHistory();
  ASSERT_FALSE(history.empty());
  EXPECT_EQ(history.back().message, win::NIM_DELETE);
}

TEST_F(Animation, NoThreadWhereTheWindowSystemShowsNoIcons) {
  // A terminal's headless mode: the icon is set up as always, but nothing
  // animates it, not even a first step without a wait.
  headless_->SetShowsNotificationIcons(false);
  WriteProfile("[QUENTOR]\nVersion=1.50\nMonitorTimer=3600\nAnimeWait=0\nAnimeTimer=1\n");
  StatusWindow& w = Open();
  EXPECT_EQ(w.AnimationThreadId(), 0u);
  EXPECT_EQ(Picture(), 136);
  for (const win::NotifyCall& call : headless_->NotifyHistory()) EXPECT_NE(call.message, win::NIM_MODIFY);
  Close();
}

TEST_F(Animation, TheHarnessShowsIconsAndGetsTheThread) {
  WriteProfile("[QUENTOR]\nVersion=1.50\nMonitorTimer=3600\nAnimeWait=3600000\n");
  StatusWindow& w = Open();
  EXPECT_NE(w.AnimationThreadId(), 0u);
}

}  // namespace
