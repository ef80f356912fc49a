// The window-system framework on the headless backend: the dialog's message
// map and default handling, the modal loop, posts and boxes from other
// threads, and what the harness reads back.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <thread>

#include "platform/window/headless/headless_backend.h"
#include "platform/sync/thread.h"
#include "platform/window/window_system.h"
#include "test_dialog.h"

namespace {

using namespace win;
using namespace testdlg;
using Strings = std::vector<std::string>;

// Gives each test a fresh headless backend and drives it from the test's own thread, which thereby
// acts as the window thread. Tests create a LogDialog, cause input through ui or post messages,
// let ProcessPending, PumpUntil or a modal loop run the handlers, and then compare the dialog's
// log and the backend's records.
class WindowSystem : public ::testing::Test {
 protected:
  void SetUp() override {
    auto b = std::make_unique<HeadlessBackend>();
    // Taken before the move, which leaves b empty; the pointer stays good until TearDown replaces
    // the backend.
    ui = b.get();
    SetBackend(std::move(b));
  }
  // Runs after the test body's locals are gone, so dialogs are destroyed while their backend is
  // still installed.
  void TearDown() override { SetBackend(nullptr); }

  // The result is dereferenced unchecked, so the dialog must have a live window: call it after
  // Create and before DestroyWindow.
  HeadlessWindow& W(const DialogBase& d) { return *HeadlessBackend::Of(d.GetSafeHwnd()); }

  HeadlessBackend* ui = nullptr;
};

TEST_F(WindowSystem, DoModalRunsCreationInitialisationLoopAndDestruction) {
  LogDialog dlg;
  bool scripted = false;
  // The loop calls the hook when it has nothing to do; returning true says that there is new work,
  // false that there is none.
  ui->SetIdleHook([&] {
    // Without this guard each idle moment would post another ping and another close.
    if (scripted) return false;
    scripted = true;
    EXPECT_TRUE(dlg.IsWindowVisible()) << "shown after OnInitDialog (template has WS_VISIBLE)";
    dlg.PostMessage(kPing, 7);
    dlg.PostMessage(WM_CLOSE);
    return true;
  });
  EXPECT_EQ(dlg.DoModal(), IDCANCEL);
  // WM_CLOSE reaches OnClose, whose base version leads to OnCancel; that ends the loop with
  // IDCANCEL, and the window is destroyed before DoModal returns.
  EXPECT_EQ(dlg.log, (Strings{"create", "initdialog", "ping 7", "close", "cancel", "destroy"}));
  EXPECT_FALSE(dlg.visibleAtInit);
  EXPECT_EQ(dlg.GetSafeHwnd(), nullptr);
  EXPECT_TRUE(ui->Windows().empty());
}

TEST_F(WindowSystem, RefusedCreationDestroysTheWindowAndDropsItsMessages) {
  LogDialog dlg;
  dlg.createResult = -1;
  // The post succeeds because the window already exists inside OnCreate. The refusal that follows
  // must throw the message away, which is why no "close" appears in the log and nothing stays
  // pending.
  dlg.onCreate = [&] { EXPECT_TRUE(dlg.PostMessage(WM_CLOSE)); };
  EXPECT_EQ(dlg.DoModal(), -1);
  EXPECT_EQ(dlg.log, (Strings{"create", "destroy"}));
  EXPECT_TRUE(ui->Windows().empty());
  EXPECT_EQ(ui->PendingCount(), 0u);
  LogDialog missing(999);
  EXPECT_EQ(missing.DoModal(), -1) << "no such template";
}

TEST_F(WindowSystem, AMessagePostedDuringCreationRunsOnceTheLoopRuns) {
  LogDialog dlg;
  // The same post as in the refused case, but here creation goes on: the close waits in the queue
  // until OnInitDialog is done.
  dlg.onCreate = [&] { dlg.PostMessage(WM_CLOSE); };
  EXPECT_EQ(dlg.DoModal(), IDCANCEL);
  EXPECT_EQ(dlg.log, (Strings{"create", "initdialog", "close", "cancel", "destroy"}));
}

// A user's action, the handlers it must reach and how the dialog ends.
struct ActionCase {
  // Becomes part of the test's name, so it must be unique and hold letters, digits or underscores,
  // hence "closebutton" in one word.
  const char* name;
  // Returns whether the backend accepted the action; the test stops if it did not.
  std::function<bool(HeadlessBackend&, HWND)> act;
  Strings log;
  int endResult;  // 0: the dialog goes on
};

class DialogActions : public WindowSystem, public ::testing::WithParamInterface<ActionCase> {};

TEST_P(DialogActions, ReachTheirHandlers) {
  const ActionCase& tc = GetParam();
  LogDialog dlg;
  ASSERT_TRUE(dlg.Create());
  // Drops "create" and "initdialog", so the comparison sees the action's handlers alone.
  dlg.log.clear();
  ASSERT_TRUE(tc.act(*ui, dlg.GetSafeHwnd()));
  ui->ProcessPending();
  EXPECT_EQ(dlg.log, tc.log);
  // The dialog was made with Create, not DoModal, so no loop acts on the request to end: the
  // window is still there and the request can be read from it.
  EXPECT_EQ(W(dlg).EndRequested(), tc.endResult != 0);
  if (tc.endResult) {
    EXPECT_EQ(W(dlg).EndResult(), tc.endResult);
  }
}

// OnSysCommand logs the command as a decimal number, so the expected text is built with the same
// to_string.
const std::string kSysMinimize = "syscommand " + std::to_string(SC_MINIMIZE);
const std::string kSysClose = "syscommand " + std::to_string(SC_CLOSE);

// The close button takes the longest way, through the system command and OnClose to OnCancel,
// while Escape reaches OnCancel directly. Enter means OK even though the main template has no OK
// button. Minimising and the double clicks leave the dialog running; the 1 and 2 in the
// double-click entries are the flags for the left and right button held down.
INSTANTIATE_TEST_SUITE_P(
    User, DialogActions,
    ::testing::Values(
        ActionCase{"button", [](HeadlessBackend& b, HWND h) { return b.ClickButton(h, kMeasure); },
                   {"measure"}, 0},
        ActionCase{"enter", [](HeadlessBackend& b, HWND h) { return b.PressEnter(h); }, {"ok"},
                   IDOK},
        ActionCase{"escape", [](HeadlessBackend& b, HWND h) { return b.PressEscape(h); },
                   {"cancel"}, IDCANCEL},
        ActionCase{"closebutton", [](HeadlessBackend& b, HWND h) { return b.ClickCloseButton(h); },
                   {kSysClose, "close", "cancel"}, IDCANCEL},
        ActionCase{"minimise",
                   [](HeadlessBackend& b, HWND h) { return b.ChooseSystemMenuItem(h, SC_MINIMIZE); },
                   {kSysMinimize, "size 1 0x0"}, 0},
        ActionCase{"leftdouble",
                   [](HeadlessBackend& b, HWND h) { return b.DoubleClick(h, false, {10, 20}); },
                   {"ldbl 1 10,20"}, 0},
        ActionCase{"rightdouble",
                   [](HeadlessBackend& b, HWND h) { return b.DoubleClick(h, true, {30, 5}); },
                   {"rdbl 2 30,5"}, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(WindowSystem, ActionsAUserCannotDoPostNothing) {
  LogDialog dlg;
  ASSERT_TRUE(dlg.Create());
  HWND h = dlg.GetSafeHwnd();
  EXPECT_FALSE(ui->ClickButton(h, kValue)) << "a value field is no button";
  EXPECT_FALSE(ui->ClickButton(h, 4711));
  // The button bar is at y = 100 dialog units = 150 px, x from 3 px on.
  EXPECT_FALSE(ui->DoubleClick(h, false, {10, 151})) << "the button takes its own clicks";
  // Far outside the client area, which is 207 x 161 pixels.
  EXPECT_FALSE(ui->DoubleClick(h, false, {5000, 5}));
  EXPECT_FALSE(ui->ChooseSystemMenuItem(h, 0x10)) << "not appended yet";
  dlg.ModifyStyle(WS_CAPTION | WS_SYSMENU, WS_DLGFRAME);
  EXPECT_FALSE(ui->ClickCloseButton(h)) << "no caption bar, no close button";
  EXPECT_FALSE(ui->ChooseSystemMenuItem(h, SC_CLOSE));
  dlg.ShowWindow(SW_HIDE);
  EXPECT_FALSE(ui->ClickButton(h, kMeasure)) << "hidden";
  EXPECT_FALSE(ui->PressEscape(h));
  // Checked before DestroyWindow on purpose: a destroyed window's messages are dropped, which
  // would hide a post that should not have been made.
  EXPECT_EQ(ui->PendingCount(), 0u);
  dlg.DestroyWindow();
  // The old handle is still passed in after the window is gone, and both calls must answer false
  // instead of touching the window.
  EXPECT_FALSE(ui->ClickButton(h, kMeasure)) << "gone";
  EXPECT_FALSE(PostMessage(h, kPing, 0, 0));
}

// One dialog unit is 1.5 pixels both ways here, with halves rounded up: 107 units are 160.5, so
// 161. The window adds a frame of 3 on each side and the caption on top: 207 + 6 = 213 wide and
// 161 + 6 + 19 = 186 high.
TEST_F(WindowSystem, TemplateGeometryInFixedDialogUnits) {
  LogDialog dlg;
  ASSERT_TRUE(dlg.Create());
  // 138 x 107 dialog units: 207 x 161 client pixels, dialog frame 3, caption 19.
  EXPECT_EQ(dlg.GetWindowRect(), (Rect{0, 0, 213, 186}));
  // The client area starts at 3 and at 3 + 19 = 22, and ends at 3 + 207 = 210 and 22 + 161 = 183.
  EXPECT_EQ(W(dlg).ClientRect(), (Rect{3, 22, 210, 183}));
  const HeadlessWindow::Control* value = W(dlg).FindControl(kValue);
  ASSERT_NE(value, nullptr);
  // From 26, 12, 24, 10 in the template: left 39, top 18, width 36 and height 15, relative to the
  // client area.
  EXPECT_EQ(value->rect, (Rect{39, 18, 75, 33}));
  EXPECT_EQ(dlg.GetDlgItemText(kValue), "*");
  EXPECT_EQ(dlg.GetWindowText(), "VANTRELL");
  EXPECT_EQ(W(dlg).ExStyle(), WS_EX_APPWINDOW);
  EXPECT_EQ(GetSystemMetrics(SM_CYCAPTION), 19);
  EXPECT_EQ(GetSystemMetrics(SM_CXICON), 32);
  // An unknown index gives 0, not an error.
  EXPECT_EQ(GetSystemMetrics(9999), 0);
}

TEST_F(WindowSystem, CaptionOffKeepsTheClientAreaInPlace) {
  LogDialog dlg;
  ASSERT_TRUE(dlg.Create());
  Rect client = W(dlg).ClientRect();
  Rect r = dlg.GetWindowRect();
  dlg.ModifyStyle(WS_CAPTION | WS_SYSMENU, WS_DLGFRAME);
  EXPECT_FALSE(W(dlg).HasCaption());
  EXPECT_FALSE(W(dlg).HasSystemMenu());
  // WS_CAPTION is two bits, WS_BORDER and WS_DLGFRAME, so a plain non-zero test would still report
  // a caption here; the masked value has to be compared.
  EXPECT_EQ(dlg.GetStyle() & WS_CAPTION, WS_DLGFRAME);
  // Without the caption the client area begins just under the frame, so the window's top goes down
  // by 19: 19 + 3 = 22, the same client top as before. The bottom edge stays where it was.
  r.top += GetSystemMetrics(SM_CYCAPTION);
  dlg.log.clear();
  dlg.MoveWindow(r);
  EXPECT_EQ(W(dlg).ClientRect(), client);
  EXPECT_EQ(dlg.log, (Strings{"size 0 207x161"})) << "the window's size changed, its client's not";
  // The way back: the caption returns first, then the top moves up by the same 19 pixels.
  dlg.ModifyStyle(WS_DLGFRAME, WS_CAPTION | WS_SYSMENU);
  r.top -= GetSystemMetrics(SM_CYCAPTION);
  dlg.MoveWindow(r);
  EXPECT_TRUE(W(dlg).HasCaption());
  EXPECT_EQ(W(dlg).ClientRect(), client);
}

TEST_F(WindowSystem, MinimiseRestoreHideAndNormalRectangle) {
  LogDialog dlg;
  ASSERT_TRUE(dlg.Create());
  // 213 x 186, the size the template gives, so the restore further down reports a client area of
  // 207 x 161.
  Rect normal{100, 50, 313, 236};
  dlg.MoveWindow(normal);
  dlg.log.clear();
  // The system's bits in the low nibble of a system command do not matter.
  dlg.PostMessage(WM_SYSCOMMAND, SC_MINIMIZE | 2);
  ui->ProcessPending();
  EXPECT_TRUE(dlg.IsIconic());
  EXPECT_TRUE(dlg.IsWindowVisible());
  EXPECT_EQ(dlg.GetWindowRect(), HeadlessMetrics::kMinimised);
  EXPECT_EQ(dlg.GetNormalRect(), normal);
  dlg.ShowWindow(SW_HIDE);
  EXPECT_TRUE(dlg.IsIconic()) << "a hidden minimised window stays minimised";
  dlg.ShowWindow(SW_SHOW);
  EXPECT_TRUE(dlg.IsIconic());
  EXPECT_FALSE(ui->ClickButton(dlg.GetSafeHwnd(), kMeasure)) << "no buttons while minimised";
  dlg.PostMessage(WM_SYSCOMMAND, SC_RESTORE);
  ui->ProcessPending();
  EXPECT_FALSE(dlg.IsIconic());
  EXPECT_EQ(dlg.GetWindowRect(), normal);
  // The handler gets the command with its low bits untouched, and hiding and showing the minimised
  // window in between adds no size entry.
  EXPECT_EQ(dlg.log, (Strings{"syscommand " + std::to_string(SC_MINIMIZE | 2), "size 1 0x0",
                              "syscommand " + std::to_string(SC_RESTORE), "size 0 207x161"}));
  dlg.SetTopMost(true);
  EXPECT_TRUE(W(dlg).IsTopMost());
}

TEST_F(WindowSystem, SystemMenuItemIconAndForeground) {
  LogDialog dlg;
  ASSERT_TRUE(dlg.Create());
  HWND h = dlg.GetSafeHwnd();
  ASSERT_TRUE(h->HasSystemMenu());
  // An item with id 0 and no text becomes a separator.
  h->AppendSystemMenuItem(0, "");
  h->AppendSystemMenuItem(0x10, kModule.FindString(101));
  ASSERT_EQ(W(dlg).SystemMenuItems().size(), 2u);
  EXPECT_TRUE(W(dlg).SystemMenuItems()[0].separator);
  EXPECT_EQ(W(dlg).SystemMenuItems()[1].text, "ﾊﾞｰｼﾞｮﾝ情報(&A)");
  EXPECT_TRUE(ui->ChooseSystemMenuItem(h, 0x10));
  // Choosing the item has only posted the command, so clearing the log here loses nothing; the
  // handler runs in ProcessPending and logs 0x10 as 16.
  dlg.log.clear();
  ui->ProcessPending();
  EXPECT_EQ(dlg.log, (Strings{"syscommand 16"}));
  HICON icon = LoadIconImage(&kModule, 128, 16, 16);
  ASSERT_NE(icon, nullptr);
  h->SetIcon(icon);
  DestroyIcon(icon);
  EXPECT_EQ(W(dlg).IconResource(), 128) << "the window keeps its own copy";
  EXPECT_TRUE(h->SetForeground());
  EXPECT_EQ(W(dlg).ForegroundCount(), 1);
}

TEST_F(WindowSystem, PostsFromManyThreadsAllRunOnTheWindowThread) {
  LogDialog dlg;
  ASSERT_TRUE(dlg.Create());
  // Eight framework threads and one plain std::thread send 200 pings each, 1800 in all.
  constexpr int kThreads = 8, kPosts = 200;
  std::vector<std::unique_ptr<Thread>> threads;
  for (int t = 0; t < kThreads; ++t) {
    // t is captured by value because the loop changes it while the threads run.
    threads.push_back(Thread::Create([&dlg, t] {
      for (int i = 0; i < kPosts; ++i) dlg.PostMessage(kPing, static_cast<WPARAM>(t));
    }));
  }
  // AfxGetMainWnd and the free PostMessage from a thread of another kind.
  AppBase app;
  // Set before the plain thread starts, since that thread finds its target through AfxGetMainWnd.
  app.m_pMainWnd = &dlg;
  std::thread plain([] {
    for (int i = 0; i < kPosts; ++i) PostMessage(AfxGetMainWnd(), kPing, 99, 0);
  });
  ASSERT_TRUE(ui->PumpUntil([&] { return dlg.pings.size() == (kThreads + 1) * kPosts; }));
  plain.join();
  // ASSERT stops at the first wrong thread instead of reporting up to 1800 of them.
  for (pid_t tid : dlg.pingThreads) ASSERT_EQ(tid, gettid());
  std::vector<int> perThread(kThreads + 1);
  // The plain thread's 99 goes into the extra last slot, index 8; the others use their own number.
  for (WPARAM w : dlg.pings) ++perThread[w == 99 ? kThreads : w];
  for (int n : perThread) EXPECT_EQ(n, kPosts);
  // PostedCount is a running total: it still includes messages that have been handled.
  EXPECT_EQ(ui->PostedCount(kPing), static_cast<size_t>((kThreads + 1) * kPosts));
}

TEST_F(WindowSystem, ProcessPendingTakesTheHandlersOwnPostsOnly) {
  LogDialog dlg;
  ASSERT_TRUE(dlg.Create());
  // Ping 0 posts 1, 1 posts 2 and 2 posts 3, where it ends, so a single ProcessPending handles
  // four messages.
  dlg.onPing = [&](WPARAM w) {
    if (w < 3) dlg.PostMessage(kPing, w + 1);  // a cascade of the window thread's own
  };
  dlg.PostMessage(kPing, 0);
  EXPECT_EQ(ui->ProcessPending(), 4);
  EXPECT_EQ(dlg.pings, (std::vector<WPARAM>{0, 1, 2, 3}));
  // Posts of another thread that arrive while the queue is being emptied wait
  // for the next call: a thread that never stops posting cannot keep the
  // window thread in one call for ever.
  dlg.pings.clear();
  // The thread is joined inside the handler, so all 500 posts are in the queue before the handler
  // returns, and the call must still leave them there.
  dlg.onPing = [&](WPARAM w) {
    if (w == 10) std::thread([&] { for (int i = 0; i < 500; ++i) dlg.PostMessage(kPing, 11); }).join();
  };
  dlg.PostMessage(kPing, 10);
  EXPECT_EQ(ui->ProcessPending(), 1);
  EXPECT_EQ(ui->PendingCount(), 500u);
  EXPECT_EQ(ui->ProcessPending(), 500);
  EXPECT_EQ(dlg.pings.size(), 501u);
}

TEST_F(WindowSystem, ASuspendedThreadPostsNothingUntilResumed) {
  LogDialog dlg;
  ASSERT_TRUE(dlg.Create());
  // Sleep returning false ends the loop. The worker is declared after the dialog and so is
  // destroyed first, which keeps the dialog alive for as long as the thread may use it.
  auto worker = Thread::Create([&dlg] {
    while (Sleep(1)) dlg.PostMessage(kPing, 1);
  });
  ASSERT_TRUE(ui->PumpUntil([&] { return dlg.pings.size() > 3; }));
  ASSERT_EQ(worker->Suspend(), 0);
  // Read after Suspend, so posts made up to that moment are already counted. The test compares
  // posts and not handled pings, because messages queued before the pause could still be handled
  // during or after it.
  size_t frozen = ui->PostedCount(kPing);
  ::usleep(100 * 1000);  // about a hundred posts if the pause did not hold
  EXPECT_EQ(ui->PostedCount(kPing), frozen);
  worker->Resume();
  EXPECT_TRUE(ui->PumpUntil([&] { return ui->PostedCount(kPing) > frozen + 3; }));
}

TEST_F(WindowSystem, WorkerMessageBoxIsShownByTheWindowThreadWhileTheCallerWaits) {
  LogDialog dlg;
  ASSERT_TRUE(dlg.Create());
  std::atomic<pid_t> workerTid{0};
  // Written by the worker and read by the window thread, hence atomic; -1 means that MessageBox
  // has not returned yet. answeredOn needs no atomic, as it is used on the window thread alone.
  std::atomic<int> result{-1};
  pid_t answeredOn = 0;
  // The callback runs while the box is open, and what it returns is the button pressed.
  ui->QueueAnswer([&](const MessageBoxRecord& box) {
    answeredOn = gettid();
    EXPECT_EQ(result, -1) << "the caller is still blocked while the box is open";
    EXPECT_EQ(box.depth, 1);
    return IDCANCEL;
  });
  auto worker = Thread::Create([&] {
    workerTid = gettid();
    result = dlg.MessageBox("終了しますか？\n本当に", "終了の確認", MB_OKCANCEL | MB_ICONQUESTION);
  });
  // Pumping comes before Join: the box is shown from this thread's loop, so joining first would
  // leave both threads waiting for each other.
  ASSERT_TRUE(ui->PumpUntil([&] { return result != -1; }));
  worker->Join();
  EXPECT_EQ(result, IDCANCEL);
  EXPECT_EQ(answeredOn, gettid());
  auto boxes = ui->MessageBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].owner, dlg.GetSafeHwnd());
  EXPECT_EQ(boxes[0].title, "終了の確認");
  EXPECT_EQ(boxes[0].text, "終了しますか？\n本当に");
  EXPECT_EQ(boxes[0].type, MB_OKCANCEL | MB_ICONQUESTION);
  EXPECT_EQ(boxes[0].callerThread, static_cast<DWORD>(workerTid.load()));
  EXPECT_FALSE(boxes[0].fromWindowThread);
  EXPECT_EQ(boxes[0].result, IDCANCEL);
}

TEST_F(WindowSystem, AStopReleasesAWorkerWaitingForItsBox) {
  LogDialog dlg;
  ASSERT_TRUE(dlg.Create());
  std::atomic<int> result{-1};
  auto worker = Thread::Create([&] { result = MessageBox(dlg.GetSafeHwnd(), "x", "t", MB_OK); });
  while (ui->PendingCount() == 0) ::usleep(1000);  // the request is queued, not shown
  // The window thread does not pump: it joins the worker, as a shutdown does.
  worker->RequestStop();
  worker->Join();
  // A stop ends the wait with 0, which is no button's id.
  EXPECT_EQ(result, 0);
  // The request may still sit in the queue after its caller has gone; this call is what would
  // wrongly show it.
  ui->ProcessPending();
  EXPECT_TRUE(ui->MessageBoxes().empty()) << "an abandoned box is not shown";
}

TEST_F(WindowSystem, AStopWhileTheBoxIsOpenDoesNotDeadlock) {
  LogDialog dlg;
  ASSERT_TRUE(dlg.Create());
  std::atomic<int> result{-1};
  // Declared ahead of the callback, which captures it by reference, and assigned after; the
  // callback first runs inside PumpUntil, when the thread is there.
  std::unique_ptr<Thread> worker;
  ui->QueueAnswer([&](const MessageBoxRecord&) {
    worker->RequestStop();
    worker->Join();  // the box is still open on this thread
    // The stop has already released the caller with 0, so the IDOK returned below comes too late
    // to change the result.
    EXPECT_EQ(result, 0);
    return IDOK;
  });
  worker = Thread::Create([&] { result = MessageBox(dlg.GetSafeHwnd(), "x", "t", MB_OK); });
  ASSERT_TRUE(ui->PumpUntil([&] { return worker->Finished(); }));
  EXPECT_EQ(result, 0);
  // This box had been opened before the stop, so it is recorded, unlike one abandoned in the
  // queue.
  ASSERT_EQ(ui->MessageBoxes().size(), 1u);
}

TEST_F(WindowSystem, ABoxFromADestroyedWindowsQueueReturnsZero) {
  auto dlg = std::make_unique<LogDialog>();
  ASSERT_TRUE(dlg->Create());
  std::atomic<int> result{-1};
  // A plain std::thread cannot be sent a stop request, so destroying the window is what has to
  // release it.
  std::thread plain([&] { result = dlg->MessageBox("x", "t", MB_OK); });
  while (ui->PendingCount() == 0) ::usleep(1000);
  // By now the request is pending, so the caller has the window's handle; destroying the window
  // drops the request and makes MessageBox return 0.
  dlg->DestroyWindow();
  plain.join();
  EXPECT_EQ(result, 0);
  EXPECT_TRUE(ui->MessageBoxes().empty());
}

TEST_F(WindowSystem, TheBoxesNestedLoopKeepsMessagesFlowing) {
  LogDialog dlg;
  ASSERT_TRUE(dlg.Create());
  HWND h = dlg.GetSafeHwnd();
  // A warning box is open; behind it a worker's post is handled, which opens
  // an error box on top; both are recorded in opening order with their depth.
  dlg.onPing = [&](WPARAM w) {
    if (w == 2) MessageBox(h, "error", "エラー情報", MB_OK | MB_ICONHAND);
  };
  // Answers are used in the order they were queued: this one belongs to the warning, the next to
  // the error box.
  ui->QueueAnswer([&](const MessageBoxRecord& box) {
    EXPECT_FALSE(W(dlg).Enabled()) << "the owner takes no input while its box is open";
    EXPECT_FALSE(ui->ClickButton(h, kMeasure));
    // Joined at once so that the ping is in the queue before ProcessPending looks.
    std::thread([&] { dlg.PostMessage(kPing, 2); }).join();
    // Returns after the ping's handler has opened the error box at depth 2 and had it answered, so
    // the inner box is finished while the warning is still open.
    EXPECT_EQ(ui->ProcessPending(), 1);
    EXPECT_EQ(box.depth, 1);
    return IDOK;
  });
  ui->QueueAnswer([&](const MessageBoxRecord& box) {
    EXPECT_EQ(box.depth, 2);
    EXPECT_EQ(ui->OpenMessageBoxes(), 2);
    return IDOK;
  });
  EXPECT_EQ(dlg.MessageBox("warning", "ワーニング情報", MB_OK | MB_ICONEXCLAMATION), IDOK);
  EXPECT_TRUE(W(dlg).Enabled());
  auto boxes = ui->MessageBoxes();
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].text, "warning");
  EXPECT_EQ(boxes[1].text, "error");
  EXPECT_TRUE(boxes[0].fromWindowThread);
  EXPECT_EQ(ui->OpenMessageBoxes(), 0);
}

// Each row gives the box type, the queued answer and the value MessageBox must return: an OK-only
// box turns IDCANCEL into IDOK, but 0 passes through unchanged.
TEST_F(WindowSystem, BoxResultsFollowTheButtons) {
  struct Case {
    UINT type;
    int answer;
    int result;
  };
  const Case cases[] = {
      {MB_OKCANCEL | MB_ICONQUESTION, IDCANCEL, IDCANCEL},
      {MB_OKCANCEL | MB_ICONQUESTION, IDOK, IDOK},
      {MB_OK | MB_ICONHAND, IDCANCEL, IDOK},  // Escape on an OK-only box
      {MB_OK | MB_ICONINFORMATION, 0, 0},      // the box could not be shown
  };
  for (const Case& c : cases) {
    ui->QueueAnswer(c.answer);
    EXPECT_EQ(MessageBox(nullptr, "t", "x", c.type), c.result) << c.type << " " << c.answer;
  }
  // Each case above used up its own answer, so the queue is empty here and the box answers itself
  // with IDOK.
  EXPECT_EQ(MessageBox(nullptr, "t", "x", MB_OKCANCEL), IDOK) << "no answer queued";
}

TEST_F(WindowSystem, TerminalModePrintsEachBoxOnOneLine) {
  char* buf = nullptr;
  size_t len = 0;
  std::FILE* out = open_memstream(&buf, &len);
  ui->SetPrintMessageBoxes(true, out);
  EXPECT_EQ(MessageBox(nullptr, "次の問題を検出しました。\n\nCPU\r\nFan1", "ワーニング情報",
                       MB_OK | MB_ICONEXCLAMATION),
            IDOK);
  EXPECT_EQ(MessageBox(nullptr, "", "t", MB_OK), IDOK);
  // Printing is switched off before the stream is closed, so no later box can write to it.
  ui->SetPrintMessageBoxes(false);
  // buf and len are not valid until the stream is flushed or closed, so this must come before the
  // comparison; the buffer belongs to the caller and is freed at the end.
  std::fclose(out);
  // Each line break becomes " / ", with "\r\n" counting as one; the blank line therefore shows as
  // two slashes, and an empty text leaves just the title and a space.
  EXPECT_EQ(std::string(buf, len),
            "[ワーニング情報] 次の問題を検出しました。 /  / CPU / Fan1\n[t] \n");
  std::free(buf);
}

TEST_F(WindowSystem, SendMessageRunsOnTheWindowThreadAndReturnsTheResult) {
  LogDialog dlg;
  ASSERT_TRUE(dlg.Create());
  HWND h = dlg.GetSafeHwnd();
  // On the window thread the handler runs inside the call, with no pumping needed.
  EXPECT_EQ(SendMessage(h, kAnswer, 0, 0), 42);
  std::atomic<LRESULT> fromWorker{-1};
  auto worker = Thread::Create([&] { fromWorker = SendMessage(h, kAnswer, 0, 0); });
  // The worker's call cannot finish until this thread pumps, since the handler runs here; -1 marks
  // that it has not returned yet.
  ASSERT_TRUE(ui->PumpUntil([&] { return fromWorker != -1; }));
  EXPECT_EQ(fromWorker, 42);
  dlg.DestroyWindow();
  // A window that is gone gives 0, which differs from the handler's 42.
  EXPECT_EQ(SendMessage(h, kAnswer, 0, 0), 0);
}

TEST_F(WindowSystem, PopupMenuWithCheckMarksPostsTheChosenCommand) {
  LogDialog dlg;
  ASSERT_TRUE(dlg.Create());
  HWND h = dlg.GetSafeHwnd();
  EXPECT_EQ(LoadPopupMenu(&kModule, 999), nullptr);
  HMENU menu = LoadPopupMenu(&kModule, kMenu);
  ASSERT_NE(menu, nullptr);
  ASSERT_EQ(menu->items.size(), 4u);
  EXPECT_TRUE(menu->items[2].separator);
  // CheckMenuItem returns the previous state, so the first call reports unchecked and the same
  // call again reports checked; an unknown id gives -1 as a UINT.
  EXPECT_EQ(CheckMenuItem(menu, 32772, MF_BYCOMMAND | MF_CHECKED), MF_UNCHECKED);
  EXPECT_EQ(CheckMenuItem(menu, 32772, MF_BYCOMMAND | MF_CHECKED), MF_CHECKED);
  EXPECT_EQ(CheckMenuItem(menu, 4711, MF_CHECKED), static_cast<UINT>(-1));

  // The choice is made by looking at the menu as it was tracked: item 3 is the last command,
  // 32781, since the separator takes index 2.
  ui->QueueMenuChoice([](const PopupMenu& m) { return m.items[3].id; });
  ui->QueueMenuChoice(4711);  // not in the menu: dismissed
  UINT flags = TPM_LEFTALIGN | TPM_TOPALIGN | TPM_RIGHTBUTTON;
  EXPECT_TRUE(TrackPopupMenu(menu, flags, 40, 50, h));
  EXPECT_FALSE(TrackPopupMenu(menu, flags, 40, 50, h));
  EXPECT_FALSE(TrackPopupMenu(menu, flags, 40, 50, h)) << "nothing queued: dismissed";
  // The menu can go before its command is handled: the posted message needs just the id, and the
  // tracked records are read from their own copies below.
  DestroyMenu(menu);
  dlg.log.clear();
  ui->ProcessPending();
  EXPECT_EQ(dlg.log, (Strings{"menu 32781"}));
  auto tracked = ui->TrackedMenus();
  ASSERT_EQ(tracked.size(), 3u);
  EXPECT_EQ(tracked[0].menu.resource, kMenu);
  EXPECT_TRUE(tracked[0].menu.items[1].checked);
  EXPECT_FALSE(tracked[0].menu.items[0].checked);
  EXPECT_EQ(tracked[0].at, (Point{40, 50}));
  EXPECT_EQ(tracked[0].flags, flags);
  EXPECT_EQ(tracked[0].owner, h);
  EXPECT_EQ(tracked[0].chosen, 32781u);
  EXPECT_EQ(tracked[1].chosen, 0u);
}

// Fills in all the fields whatever the flags say; the flags decide which of them the call uses.
// snprintf cuts a long tip to fit and always terminates it.
NOTIFYICONDATA IconData(HWND h, UINT id, UINT flags, HICON icon, const char* tip) {
  NOTIFYICONDATA d;
  d.cbSize = sizeof d;
  d.hWnd = h;
  d.uID = id;
  d.uFlags = flags;
  d.uCallbackMessage = kTray;
  d.hIcon = icon;
  std::snprintf(d.szTip, sizeof d.szTip, "%s", tip);
  return d;
}

TEST_F(WindowSystem, NotificationIconsAreRecordedAndTheirClicksReachTheWindow) {
  LogDialog dlg;
  ASSERT_TRUE(dlg.Create());
  HWND h = dlg.GetSafeHwnd();
  HICON icon = LoadIconImage(&kModule, 128, 16, 16);
  ASSERT_NE(icon, nullptr);
  EXPECT_FALSE(ui->ClickTrayIcon(5)) << "no icon yet";
  auto add = IconData(h, 5, NIF_ICON | NIF_MESSAGE | NIF_TIP, icon, "VANTRELL");
  EXPECT_TRUE(Shell_NotifyIcon(NIM_ADD, add));
  EXPECT_FALSE(Shell_NotifyIcon(NIM_ADD, add)) << "already there";
  // NIF_MESSAGE is missing, so the callback message set by IconData does not count and a click on
  // this icon is refused.
  auto quiet = IconData(h, 6, NIF_ICON, nullptr, "");
  EXPECT_TRUE(Shell_NotifyIcon(NIM_ADD, quiet));
  std::thread([&] {
    // With NIF_TIP alone the null icon is ignored: the tip changes and picture 128 stays. The call
    // comes from another thread, which the history's thread field must show.
    EXPECT_TRUE(Shell_NotifyIcon(NIM_MODIFY, IconData(h, 5, NIF_TIP, nullptr, "45.5℃")));
  }).join();

  auto icons = ui->NotifyIcons();
  ASSERT_EQ(icons.size(), 2u);
  EXPECT_EQ(icons[0].iconResource, 128);
  EXPECT_EQ(icons[0].tip, "45.5℃");
  EXPECT_EQ(icons[0].callbackMessage, kTray);
  EXPECT_EQ(icons[1].iconResource, 0);
  EXPECT_FALSE(ui->ClickTrayIcon(6)) << "an icon without callback message";

  // true means the right button; a click posts the press and the release, which makes two events.
  EXPECT_TRUE(ui->ClickTrayIcon(5, true));
  EXPECT_TRUE(ui->SendTrayEvent(5, WM_LBUTTONDBLCLK));
  ui->ProcessPending();
  EXPECT_EQ(dlg.trayEvents,
            (std::vector<std::pair<WPARAM, LPARAM>>{
                {5, WM_RBUTTONDOWN}, {5, WM_RBUTTONUP}, {5, WM_LBUTTONDBLCLK}}));

  EXPECT_TRUE(Shell_NotifyIcon(NIM_DELETE, add));
  EXPECT_FALSE(Shell_NotifyIcon(NIM_MODIFY, add));
  EXPECT_FALSE(Shell_NotifyIcon(NIM_DELETE, add));
  EXPECT_FALSE(ui->FindNotifyIcon(5).has_value());
  DestroyIcon(icon);

  auto history = ui->NotifyHistory();
  ASSERT_EQ(history.size(), 7u);
  std::vector<bool> ok;
  for (const auto& call : history) ok.push_back(call.ok);
  // In order: add, add again (refused), add the quiet icon, modify, delete, then modify and delete
  // on an icon that is gone. Failed calls are kept in the history too.
  EXPECT_EQ(ok, (std::vector<bool>{true, false, true, true, true, false, false}));
  EXPECT_EQ(history[0].iconResource, 128);
  EXPECT_EQ(history[0].tip, "VANTRELL");
  EXPECT_NE(history[3].thread, static_cast<DWORD>(gettid()));
  EXPECT_EQ(history[3].message, NIM_MODIFY);
}

TEST(NotifyTip, ACutInsideACharacterIsDropped) {
  NOTIFYICONDATA d;
  // 62 ASCII bytes and a three-byte character: the 63-byte limit cuts it.
  std::string text(62, 'a');
  text += "℃";
  // The text is 62 + 3 = 65 bytes and 63 are copied, so one lone byte of the character lands in
  // the tip; NotifyTipText must drop it and return the 62 letters.
  std::memcpy(d.szTip, text.data(), sizeof d.szTip - 1);
  d.szTip[63] = '\0';
  EXPECT_EQ(NotifyTipText(d), std::string(62, 'a'));
  std::snprintf(d.szTip, sizeof d.szTip, "%s", "45.5℃/38.0℃/30.0℃");
  EXPECT_EQ(NotifyTipText(d), "45.5℃/38.0℃/30.0℃");
  std::memset(d.szTip, 'b', sizeof d.szTip);  // no terminator at all
  EXPECT_EQ(NotifyTipText(d), std::string(63, 'b'));
}

TEST_F(WindowSystem, NestedModalDialogKeepsTheMainWindowsMessagesFlowing) {
  // Opened with Create, so it has no loop of its own; its messages depend on whichever loop is
  // running.
  LogDialog main;
  ASSERT_TRUE(main.Create());
  LogDialog child(kChild);
  bool pinged = false;
  // The first idle moment in the child's loop pings the main window, the next presses Enter in the
  // child. Once the child is gone, Find returns null and the hook reports no work.
  ui->SetIdleHook([&] {
    HeadlessWindow* about = ui->Find(kChild);
    if (!about) return false;
    if (!pinged) {
      pinged = true;
      main.PostMessage(kPing, 3);  // handled by the child's loop
      return true;
    }
    return ui->PressEnter(about);
  });
  EXPECT_EQ(child.DoModal(), IDOK);
  EXPECT_EQ(main.log.back(), "ping 3");
  EXPECT_EQ(child.log, (Strings{"create", "initdialog", "ok", "destroy"}));
  EXPECT_FALSE(child.visibleAtInit);
  EXPECT_EQ(ui->Find(kChild), nullptr);
  // The hook refers to locals of this test, so it is removed before they go out of scope.
  ui->SetIdleHook(nullptr);
}

TEST_F(WindowSystem, MainWindowLookUpIsSafeWhileTheWindowComesAndGoes) {
  AppBase app;
  EXPECT_EQ(AfxGetApp(), &app);
  LogDialog dlg;
  app.m_pMainWnd = &dlg;
  // The dialog object is set as main window but has no window yet, so the look-up gives null.
  EXPECT_EQ(AfxGetMainWnd(), nullptr);
  std::atomic<bool> done{false};
  std::atomic<int> posted{0};
  // Posts as fast as it can while the main thread creates and destroys the window, so look-ups
  // fall before, during and after its life; a post to a missing window simply returns false.
  auto poster = Thread::Create([&] {
    while (!done) {
      if (PostMessage(AfxGetMainWnd(), kPing, 0, 0)) ++posted;
      Sleep(0);
    }
  });
  for (int i = 0; i < 50; ++i) {
    ASSERT_TRUE(dlg.Create());
    EXPECT_EQ(AfxGetMainWnd(), dlg.GetSafeHwnd());
    ui->ProcessPending();
    dlg.DestroyWindow();
    EXPECT_EQ(AfxGetMainWnd(), nullptr);
  }
  // Must come before Join, as the poster's loop ends on nothing else.
  done = true;
  poster->Join();
  EXPECT_EQ(ui->PendingCount(), 0u) << "messages of a destroyed window are dropped";
}

}  // namespace
