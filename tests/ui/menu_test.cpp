// The notification-area icons as the monitor's control panel: clicks on the
// icons, the popup menu's check marks in every state, and each command's
// effect, on the simulated board through the headless backend. Priorities go
// through replaced kernel operations, so that the test process keeps its own
// and the refusal of a raise can be staged.
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <set>
#include <string>
#include <thread>

#include "monitor/message_texts.h"
#include "net/server_messages.h"
#include "platform/sync/priority_ops.h"
#include "tests/ui/status_window_fixture.h"

namespace {

using testing_support::StatusWindowTest;

// Atomic because one test calls SetHighMonitor from a second thread while the fake operations read
// this flag. SetUp clears it, so a refusal staged in one test does not reach the next.
std::atomic<bool> gRefuseRaise{false};

// The braces fill PriorityOps by position, so the lambdas must stay in the order of its members.
// The first one refuses only a negative nice value, and only while gRefuseRaise is set: nice -10
// then gives EPERM, while nice 10 still gives 0. Lowering the priority therefore works even in the
// refusal tests.
win::detail::PriorityOps FakePriorities() {
  return {
      [](pid_t, int nice) { return gRefuseRaise.load() && nice < 0 ? EPERM : 0; },
      [](pid_t, int* nice) {
        *nice = 0;
        return 0;
      },
      [](pid_t, bool) { return 0; },
      [](pid_t) { return 0; },
  };
}

class Menu : public StatusWindowTest {
 protected:
  void SetUp() override {
    gRefuseRaise = false;
    // The fakes go in before the base SetUp, so that whatever the fixture starts there already
    // meets them.
    saved_ = win::detail::SetPriorityOps(FakePriorities());
    StatusWindowTest::SetUp();
  }
  void TearDown() override {
    // The reverse order of SetUp: the fixture comes down while the fakes are still installed, and
    // only then do the saved operations return.
    StatusWindowTest::TearDown();
    win::detail::SetPriorityOps(saved_);
  }

  // The extra text is appended as it stands, so each setting in it must be a whole "Key=value"
  // line with its line end.
  std::string Profile(const std::string& extra) { return std::string(kQuietProfile) + extra; }
  win::HWND H() const { return window_->GetSafeHwnd(); }
  // Takes the first icon in the list as the main one, and gives 0 when there is none.
  win::UINT MainIconId() const {
    const auto icons = headless_->NotifyIcons();
    return icons.empty() ? 0 : icons.front().id;
  }
  // A right click on the icon with choice queued for the menu (0 dismisses
  // it); the chosen command is carried out before this returns.
  win::TrackedMenu RightClick(win::UINT choice, win::UINT iconId = 0) {
    // The count from before the click lets the check below prove that exactly one menu was opened
    // by it.
    const std::size_t before = headless_->TrackedMenus().size();
    // The choice must be queued before the click, because the menu takes its answer from the queue
    // while it is being handled.
    headless_->QueueMenuChoice(choice);
    EXPECT_TRUE(headless_->ClickTrayIcon(iconId ? iconId : MainIconId(), true));
    headless_->ProcessPending();
    const auto menus = headless_->TrackedMenus();
    EXPECT_EQ(menus.size(), before + 1);
    // A fatal assertion cannot be used in a function that returns a value, so an empty record is
    // returned when no menu was tracked, instead of calling back() on an empty list.
    return menus.empty() ? win::TrackedMenu{} : menus.back();
  }
  void Choose(win::UINT id) { RightClick(id); }
  static std::set<win::UINT> Checked(const win::TrackedMenu& m) {
    std::set<win::UINT> ids;
    for (const win::MenuItem& item : m.menu.items) {
      if (item.checked) ids.insert(item.id);
    }
    return ids;
  }
  // Not a pure read: it opens the menu and dismisses it, so each call adds one entry to
  // TrackedMenus.
  std::set<win::UINT> Marks() { return Checked(RightClick(0)); }
  void LeftClick(win::UINT iconId = 0) {
    ASSERT_TRUE(headless_->ClickTrayIcon(iconId ? iconId : MainIconId()));
    headless_->ProcessPending();
  }
  const Settings& S() const { return window_->CurrentSettings(); }

  win::detail::PriorityOps saved_{};
};

// The marks with the default settings while measuring: 警告画面を表示 and
// 終了時に設定保存.
const std::set<win::UINT> kDefaultMarks{32774, 32776};

// One row of the table: the profile lines to add, whether to pause first, and the complete set of
// ids that must carry a check mark.
struct MarkCase {
  // Becomes part of the test's name, so it must be unique in the table and hold only letters,
  // digits and underscores.
  const char* name;
  const char* profile;
  bool paused;
  // Compared for equality, so a surplus mark fails the test just as a missing one does.
  std::set<win::UINT> marks;
};

// Copies kDefaultMarks while being initialised, so it must stay below that definition. Two
// settings work in reverse: TaskBar=0 adds mark 32775, and NoSave=1 removes 32776. That is why the
// row "everything" lacks 32776, and it lacks 32774 because of WarnDialog=0.
const MarkCase kMarkCases[] = {
    {"defaults", "", false, kDefaultMarks},
    {"paused", "", true, {32771, 32774, 32776}},
    {"high_monitor", "HighMonitor=1\n", false, {32772, 32774, 32776}},
    {"top_most", "TopMost=1\n", false, {32773, 32774, 32776}},
    {"no_warning_box", "WarnDialog=0\n", false, {32776}},
    {"window_hidden", "TaskBar=0\n", false, {32774, 32775, 32776}},
    {"no_save", "NoSave=1\n", false, {32774}},
    {"everything", "HighMonitor=1\nTopMost=1\nWarnDialog=0\nTaskBar=0\nNoSave=1\n", true,
     {32771, 32772, 32773, 32775}},
    // Hand-edited values: any nonzero value counts as on.
    {"other_values", "HighMonitor=2\nTopMost=-1\nWarnDialog=5\nTaskBar=2\nNoSave=3\n", false,
     {32772, 32773, 32774}},
};

// Menu already derives from the gtest fixture class, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class MenuMarks : public Menu, public ::testing::WithParamInterface<MarkCase> {};

TEST_P(MenuMarks, CheckMarksFollowTheState) {
  const MarkCase& c = GetParam();
  WriteProfile(Profile(c.profile));
  Open();
  // The pause is brought about by a click on the icon, after the window is open, and not through
  // the profile.
  if (c.paused) LeftClick();
  // Set before the click, because the menu's position is compared with this point below.
  headless_->SetCursorPos({700, 740});
  const win::TrackedMenu m = RightClick(0);
  EXPECT_EQ(Checked(m), c.marks);
  ASSERT_EQ(m.menu.items.size(), 13u);
  EXPECT_EQ(m.menu.resource, 144);
  EXPECT_EQ(m.flags, win::TPM_LEFTALIGN | win::TPM_TOPALIGN | win::TPM_RIGHTBUTTON);
  EXPECT_EQ(m.at, (win::Point{700, 740}));
  EXPECT_EQ(m.owner, H());
  // Windows needs the owner in the foreground before a notification-area menu opens, and a WM_NULL
  // posted after it; otherwise the menu does not close properly when the user clicks elsewhere.
  // Both are lower bounds, as other steps may add to the counts.
  EXPECT_GE(Hwnd()->ForegroundCount(), 1);
  EXPECT_GE(headless_->PostedCount(win::WM_NULL), 1u);
}

INSTANTIATE_TEST_SUITE_P(States, MenuMarks, ::testing::ValuesIn(kMarkCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Menu, LeftClickOnEitherIconPausesAndResumes) {
  WriteProfile(Profile("Network=1\n"));
  // Port 0 lets the system pick a free port, so the test does not depend on a fixed one. It has to
  // be set before Open starts the window.
  app_->SetUdpPort(0);
  StatusWindow& w = Open();
  const auto icons = headless_->NotifyIcons();
  // Fatal, because icons[1] is read next: the network icon follows the main one in the list.
  ASSERT_EQ(icons.size(), 2u);
  EXPECT_EQ(icons[1].iconResource, 141);
  EXPECT_EQ(w.Running(), 1);
  LeftClick(icons[0].id);
  EXPECT_EQ(w.Running(), 0);
  // Marks opens and dismisses the menu while paused; the state must stay paused, since the next
  // click is expected to resume.
  EXPECT_EQ(Marks(), (std::set<win::UINT>{32771, 32774, 32776}));
  LeftClick(icons[1].id);
  EXPECT_EQ(w.Running(), 1);
  LeftClick(icons[1].id);
  EXPECT_EQ(w.Running(), 0);
  // The network icon opens the same menu, and its commands work alike.
  RightClick(32771, icons[1].id);
  EXPECT_EQ(w.Running(), 1);
}

TEST_F(Menu, MalformedAccessKeysKeepTheServerAndItsIconAway) {
  // An IPv4 prefix has at most 32 bits, so /33 makes the entry malformed although the address
  // itself is well formed.
  WriteProfile(Profile("Network=1\nNetworkAllow=127.0.0.1/33\n"));
  app_->SetUdpPort(0);
  StatusWindow& w = Open();
  EXPECT_EQ(headless_->NotifyIcons().size(), 1u) << "the main icon only";
  const auto boxes = headless_->MessageBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  // rfind with position 0 tries only the start of the text, so this checks that the message begins
  // with the constant.
  EXPECT_EQ(boxes[0].text.rfind(kMsgAccessSettingsInvalid, 0), 0u) << boxes[0].text;
  EXPECT_NE(boxes[0].text.find("\nNetworkAllow=127.0.0.1/33: '127.0.0.1/33'"), std::string::npos) << boxes[0].text;
  EXPECT_EQ(boxes[0].title, "エラー情報");
  EXPECT_EQ(w.Running(), 1) << "the monitor runs on";
}

TEST_F(Menu, OtherMouseEventsDoNothing) {
  StatusWindow& w = Open();
  for (win::UINT event : {win::WM_LBUTTONUP, win::WM_RBUTTONUP, win::WM_LBUTTONDBLCLK,
                          win::WM_RBUTTONDBLCLK, win::WM_MOUSEMOVE}) {
    headless_->QueueMenuChoice(32781);  // would ask for the exit if a menu opened
    ASSERT_TRUE(headless_->SendTrayEvent(MainIconId(), event));
    headless_->ProcessPending();
    EXPECT_EQ(w.Running(), 1) << event;
  }
  EXPECT_TRUE(headless_->TrackedMenus().empty());
  EXPECT_TRUE(headless_->MessageBoxes().empty());
}

TEST_F(Menu, PauseItemPausesAndResumes) {
  StatusWindow& w = Open();
  Choose(32771);
  EXPECT_EQ(w.Running(), 0);
  // Pausing must suspend the thread exactly once. With a count of 2, the single resume below would
  // leave it at 1 and still stopped.
  EXPECT_EQ(w.MeasurementThread()->SuspendCount(), 1);
  Choose(32771);
  EXPECT_EQ(w.Running(), 1);
  EXPECT_EQ(w.MeasurementThread()->SuspendCount(), 0);
}

TEST_F(Menu, SwitchesChangeOnlyTheirSettingAndWriteNothing) {
  StatusWindow& w = Open();
  const std::string profile = ProfileText();
  // Takes a fresh snapshot at each call, in the order HighMonitor, TopMost, WarnDialog, TaskBar,
  // NoSave, Running. Comparing all six values shows that a command changed its own setting and
  // nothing else.
  auto state = [&] {
    return std::vector<int>{S().HighMonitor, S().TopMost, S().WarnDialog, S().TaskBar,
                            S().NoSave, w.Running()};
  };
  const std::vector<int> initial = state();  // 0 0 1 1 0 1

  Choose(32773);
  EXPECT_EQ(state(), (std::vector<int>{0, 1, 1, 1, 0, 1}));
  EXPECT_TRUE(Hwnd()->IsTopMost());
  // Taken while the window is topmost and compared after the switch back.
  const win::Rect rect = w.GetWindowRect();
  Choose(32773);
  EXPECT_FALSE(Hwnd()->IsTopMost());
  EXPECT_EQ(w.GetWindowRect(), rect);  // neither moved nor sized

  Choose(32774);
  EXPECT_EQ(state(), (std::vector<int>{0, 0, 0, 1, 0, 1}));
  Choose(32774);

  Choose(32775);
  EXPECT_EQ(state(), (std::vector<int>{0, 0, 1, 0, 0, 1}));
  EXPECT_FALSE(w.IsWindowVisible());
  // Mark 32775 stands for the hidden window, so it appears when TaskBar goes to 0.
  EXPECT_EQ(Marks(), (std::set<win::UINT>{32774, 32775, 32776}));
  Choose(32775);
  EXPECT_TRUE(w.IsWindowVisible());
  EXPECT_EQ(Marks(), kDefaultMarks);

  Choose(32776);
  EXPECT_EQ(state(), (std::vector<int>{0, 0, 1, 1, 1, 1}));
  Choose(32776);

  // Each switch was chosen twice, so every value must be back where it began, and the profile must
  // be untouched.
  EXPECT_EQ(state(), initial);
  EXPECT_EQ(ProfileText(), profile);
  EXPECT_TRUE(headless_->MessageBoxes().empty());
}

TEST_F(Menu, OtherValuesSwitchOff) {
  WriteProfile(Profile("TopMost=2\nWarnDialog=-1\nTaskBar=3\nNoSave=7\n"));
  StatusWindow& w = Open();
  // Each value is nonzero and so counts as on, which means one choice must lead to exactly 0.
  // Computing 1 - value would turn TopMost=2 into -1, which still counts as on.
  for (win::UINT id : {32773u, 32774u, 32775u, 32776u}) Choose(id);
  EXPECT_EQ(S().TopMost.load(), 0);
  EXPECT_EQ(S().WarnDialog.load(), 0);
  EXPECT_EQ(S().TaskBar.load(), 0);
  EXPECT_EQ(S().NoSave.load(), 0);
  EXPECT_FALSE(Hwnd()->IsTopMost());
  EXPECT_FALSE(w.IsWindowVisible());
}

TEST_F(Menu, HighMonitorSwitchesBetweenIdleAndHighNeverNormal) {
  StatusWindow& w = Open();
  EXPECT_EQ(win::GetPriorityClass(), win::IDLE_PRIORITY_CLASS);  // HighMonitor 0 from start-up on
  Choose(32772);
  EXPECT_EQ(S().HighMonitor.load(), 1);
  EXPECT_EQ(win::GetPriorityClass(), win::HIGH_PRIORITY_CLASS);
  EXPECT_EQ(Marks(), (std::set<win::UINT>{32772, 32774, 32776}));
  Choose(32772);
  EXPECT_EQ(S().HighMonitor.load(), 0);
  EXPECT_EQ(win::GetPriorityClass(), win::IDLE_PRIORITY_CLASS);
  EXPECT_TRUE(headless_->MessageBoxes().empty());
  (void)w;
}

TEST_F(Menu, RefusedHighPriorityIsReportedAndTheSettingKept) {
  Open();
  // Set after Open, so start-up runs without a refusal and only the command below meets one.
  gRefuseRaise = true;
  Choose(32772);
  const auto boxes = headless_->MessageBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, msg::kPriorityFailed);
  EXPECT_EQ(boxes[0].title, "エラー情報");
  EXPECT_EQ(boxes[0].type, win::MB_ICONHAND);
  // The setting records what was asked for, not what was reached: it is 1, and the menu shows its
  // mark, while the process stays in the idle class.
  EXPECT_EQ(S().HighMonitor.load(), 1);
  EXPECT_EQ(win::GetPriorityClass(), win::IDLE_PRIORITY_CLASS);
  EXPECT_EQ(Marks(), (std::set<win::UINT>{32772, 32774, 32776}));
  // Back to idle needs no right: no further message.
  Choose(32772);
  EXPECT_EQ(S().HighMonitor.load(), 0);
  EXPECT_EQ(headless_->MessageBoxes().size(), 1u);
}

TEST_F(Menu, RefusedPriorityFromTheNetworkIsReportedOncePerRun) {
  StatusWindow& w = Open();
  gRefuseRaise = true;
  // High and Low as the server thread asks them; the caller is never held by
  // a box (it would wait here for the window thread).
  std::thread server([&w] {
    // Five raises are refused and five returns to idle succeed. The last call passes false, which
    // is why HighMonitor is 0 afterwards.
    for (int i = 0; i < 5; ++i) {
      w.SetHighMonitor(true);
      w.SetHighMonitor(false);
    }
  });
  // Joined before anything is pumped: if SetHighMonitor waited for the window thread, the test
  // would hang here.
  server.join();
  headless_->ProcessPending();
  auto boxes = headless_->MessageBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, msg::kPriorityFailed);
  EXPECT_EQ(boxes[0].title, "エラー情報");
  EXPECT_EQ(S().HighMonitor.load(), 0);
  w.SetHighMonitor(true);
  headless_->ProcessPending();
  EXPECT_EQ(headless_->MessageBoxes().size(), 1u) << "once per run";
  EXPECT_EQ(S().HighMonitor.load(), 1) << "the setting is kept, as for the menu";
  // The menu command keeps its box for every refusal.
  Choose(32772);
  // The setting stood at 1, so the first choice went back to idle without a box. This one asks for
  // the raise again, is refused and brings the total to two.
  Choose(32772);
  EXPECT_EQ(headless_->MessageBoxes().size(), 2u);
}

TEST_F(Menu, MeasureNowAlsoWhilePaused) {
  StatusWindow& w = Open();
  LeftClick();
  ASSERT_EQ(w.Running(), 0);
  // Shows that the value is not there yet, so its appearance below can only come from the command.
  EXPECT_NE(Field(IDC_CPU), "45.5");
  Choose(32777);
  EXPECT_EQ(Field(IDC_CPU), "45.5");
  EXPECT_EQ(Field(IDC_M12V), "-12.02");
  EXPECT_EQ(w.Running(), 0);
}

TEST_F(Menu, ApplyNewSettingsReloadsAllButTaskBar) {
  StatusWindow& w = Open();
  // Written after Open, so the new values can reach the settings only through the command.
  WriteProfile(Profile("WarnDialog=0\nTopMost=1\nNoSave=1\nTaskBar=0\nWarnCPUTemp=50\n"));
  Choose(32778);
  EXPECT_EQ(S().WarnDialog.load(), 0);
  EXPECT_EQ(S().TopMost.load(), 1);
  EXPECT_EQ(S().NoSave.load(), 1);
  EXPECT_EQ(S().WarnCPUTemp.load(), 50);
  // The file says 0, yet the running value stays 1 and the window stays visible.
  EXPECT_EQ(S().TaskBar.load(), 1);
  EXPECT_TRUE(w.IsWindowVisible());
}

TEST_F(Menu, SaveNowWritesTheSettingsAlsoWithNoSaveAndTheRealWindowState) {
  // The rectangle must survive minimising: the save has to write these four values together with
  // Iconic=1, not the place of the minimised window.
  WriteProfile(Profile("NoSave=1\nTop=200\nLeft=100\nRight=313\nBottom=400\n"));
  StatusWindow& w = Open();
  ASSERT_TRUE(headless_->DoubleClick(H(), true));  // minimise
  headless_->ProcessPending();
  ASSERT_TRUE(w.IsIconic());
  Choose(32779);
  const std::string text = ProfileText();
  for (const char* line : {"Iconic=1\n", "Left=100\n", "Top=200\n", "Right=313\n", "Bottom=400\n",
                           "Style=1\n", "TaskBar=1\n", "TopMost=0\n", "HighMonitor=0\n",
                           "WarnDialog=1\n", "NoSave=1\n"}) {
    EXPECT_NE(text.find(line), std::string::npos) << line << " in\n" << text;
  }
}

TEST_F(Menu, VersionItemOpensTheVersionDialogThroughTheMainWindow) {
  Open();
  std::string version;
  // The version dialog is modal, so Choose does not return until it closes. The hook runs
  // meanwhile, waits until the dialog is visible, reads the text and presses Enter.
  headless_->SetIdleHook([&] {
    win::HeadlessWindow* about = headless_->Find(IDD_ABOUTBOX);
    // Once the version has been read the hook does nothing more, so Enter is not pressed a second
    // time.
    if (about == nullptr || !about->IsVisible() || !version.empty()) return false;
    version = about->GetItemText(IDC_VERSION);
    return headless_->PressEnter(about);
  });
  Choose(32780);
  EXPECT_EQ(version, "Version 1.50");
  EXPECT_GE(headless_->PostedCount(win::WM_SYSCOMMAND), 1u);
  EXPECT_EQ(headless_->Find(IDD_ABOUTBOX), nullptr);
}

TEST_F(Menu, ExitAsksFirstCancelKeepsRunning) {
  StatusWindow& w = Open();
  headless_->QueueAnswer(win::IDCANCEL);
  Choose(32781);
  const auto boxes = headless_->MessageBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "プログラムを終了しますか？");
  EXPECT_EQ(boxes[0].title, "終了の確認");
  // MB_OKCANCEL (0x01) together with MB_ICONQUESTION (0x20).
  EXPECT_EQ(boxes[0].type, 0x21u);
  EXPECT_EQ(boxes[0].result, win::IDCANCEL);
  EXPECT_EQ(headless_->PostedCount(win::WM_CLOSE), 0u);
  EXPECT_FALSE(Hwnd()->EndRequested());
  EXPECT_EQ(w.Running(), 1);
  EXPECT_EQ(headless_->NotifyIcons().size(), 1u);
}

TEST_F(Menu, ExitWithOkClosesTheWindow) {
  Open();
  headless_->QueueAnswer(win::IDOK);
  Choose(32781);
  EXPECT_EQ(headless_->PostedCount(win::WM_CLOSE), 1u);
  EXPECT_TRUE(Hwnd()->EndRequested());
  // The question was answered with OK, but the window leaves through WM_CLOSE, which ends a dialog
  // as a cancel.
  EXPECT_EQ(Hwnd()->EndResult(), win::IDCANCEL);
}

TEST_F(Menu, DismissedMenuChangesNothing) {
  StatusWindow& w = Open();
  const std::string profile = ProfileText();
  RightClick(0);
  RightClick(12345);  // not an item: dismissed
  EXPECT_EQ(w.Running(), 1);
  EXPECT_EQ(S().TopMost.load(), 0);
  EXPECT_EQ(ProfileText(), profile);
  // RightClick has already checked that both menus opened, so no WM_COMMAND here means that
  // neither the dismissal nor the unknown id was turned into a command.
  EXPECT_EQ(headless_->PostedCount(win::WM_COMMAND), 0u);
}

}  // namespace
