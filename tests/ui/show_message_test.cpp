// The one message routine: each kind's title and type, the internal error for
// unknown kinds, the results, the window brought forward, boxes raised by a
// worker thread, and boxes while the window is still being created.
#include <gtest/gtest.h>

#include <thread>

#include "tests/ui/status_window_fixture.h"
#include "ui/show_message.h"

namespace {

using testing_support::StatusWindowTest;

// The kind is a plain int, so that codes without an enumerator can be cast and passed in as well.
struct KindCase {
  int kind;
  const char* title;
  unsigned type;
  bool ownText;  // false: "内部エラーが発生しました。" replaces the text
};

class MessageKinds : public StatusWindowTest, public ::testing::WithParamInterface<KindCase> {};

TEST_P(MessageKinds, TitleTypeAndText) {
  const KindCase& c = GetParam();
  StatusWindow& w = Open();
  const int result = w.ShowMessage("スレッドの生成に失敗しました。", static_cast<MessageKind>(c.kind));
  // No answer is queued here, so the headless box answers OK by itself, even for the question that
  // also offers Cancel.
  EXPECT_EQ(result, win::IDOK);
  const auto boxes = headless_->MessageBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].title, c.title);
  EXPECT_EQ(boxes[0].type, c.type);
  EXPECT_EQ(boxes[0].text, c.ownText ? "スレッドの生成に失敗しました。" : "内部エラーが発生しました。");
  EXPECT_EQ(boxes[0].owner, w.GetSafeHwnd());
}

// The types are the Windows icon flags: 0x40 information, 0x10 error, 0x30 warning, and 0x21 for
// the question icon (0x20) with OK and Cancel (0x01). Kind 4 is the first code past the known
// ones; from there on, the error title and the replacement text are expected.
INSTANTIATE_TEST_SUITE_P(Kinds, MessageKinds,
                         ::testing::Values(KindCase{0, "インフォメーション情報", 0x40, true},
                                           KindCase{1, "エラー情報", 0x10, true},
                                           KindCase{2, "ワーニング情報", 0x30, true},
                                           KindCase{3, "終了の確認", 0x21, true},
                                           KindCase{4, "エラー情報", 0x10, false},
                                           KindCase{7, "エラー情報", 0x10, false},
                                           KindCase{255, "エラー情報", 0x10, false}));

class ShowMessage : public StatusWindowTest {};

TEST_F(ShowMessage, TheExitQuestionReturnsTheUsersAnswer) {
  StatusWindow& w = Open();
  // Each box takes one answer in the order queued, so the three calls below must match these three
  // lines.
  headless_->QueueAnswer(win::IDOK);
  headless_->QueueAnswer(win::IDCANCEL);
  headless_->QueueAnswer(0);  // the box could not be shown
  EXPECT_EQ(w.ShowMessage("プログラムを終了しますか？", MessageKind::ExitQuestion), win::IDOK);
  EXPECT_EQ(w.ShowMessage("プログラムを終了しますか？", MessageKind::ExitQuestion), win::IDCANCEL);
  EXPECT_EQ(w.ShowMessage("プログラムを終了しますか？", MessageKind::ExitQuestion), 0);
}

TEST_F(ShowMessage, EachBoxBringsTheWindowForwardFirst) {
  StatusWindow& w = Open();
  // Taken after Open, so that whatever start-up adds to the counts does not matter.
  const int foreground = Hwnd()->ForegroundCount();
  const int focus = Hwnd()->FocusCount();
  w.ShowMessage("x", MessageKind::Information);
  w.ShowMessage("y", MessageKind::Error);
  EXPECT_EQ(Hwnd()->ForegroundCount(), foreground + 2);
  EXPECT_EQ(Hwnd()->FocusCount(), focus + 2);
}

TEST_F(ShowMessage, AWarningWhileAWarningIsOpenIsDroppedWithResultTwo) {
  StatusWindow& w = Open();
  int inner = -1;
  int innerAfterClose = -1;
  // Runs while the first box is still open, so the call to ShowMessage inside it is nested. The
  // second warning must come back at once with IDCANCEL, which is 2, and without a box of its own.
  headless_->QueueAnswer([&](const win::MessageBoxRecord&) {
    EXPECT_EQ(w.WarningBoxOpen(), 1);
    inner = w.ShowMessage("second", MessageKind::Warning);
    return win::IDOK;
  });
  EXPECT_EQ(w.ShowMessage("first", MessageKind::Warning), win::IDOK);
  EXPECT_EQ(inner, win::IDCANCEL);
  EXPECT_EQ(w.WarningBoxOpen(), 0);
  // The flag was cleared when the first box closed, so this warning is shown again. That makes two
  // boxes for three calls.
  innerAfterClose = w.ShowMessage("third", MessageKind::Warning);
  EXPECT_EQ(innerAfterClose, win::IDOK);
  const auto boxes = headless_->MessageBoxes();
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].text, "first");
  EXPECT_EQ(boxes[1].text, "third");
}

TEST_F(ShowMessage, AFailedWarningBoxClearsTheFlagAllTheSame) {
  StatusWindow& w = Open();
  headless_->QueueAnswer(0);
  // The flag must be cleared on this path too. If it stayed set, the next warning would be dropped
  // with IDCANCEL instead of returning IDOK.
  EXPECT_EQ(w.ShowMessage("first", MessageKind::Warning), 0);
  EXPECT_EQ(w.WarningBoxOpen(), 0);
  EXPECT_EQ(w.ShowMessage("second", MessageKind::Warning), win::IDOK);
}

TEST_F(ShowMessage, AWorkerThreadsBoxIsShownByTheWindowThreadAndBlocksTheWorker) {
  StatusWindow& w = Open();
  // Starts at -1, which is neither a button nor the 0 of a failed box, so a change shows that the
  // worker's call has returned. Atomic, because the worker writes it while this thread polls it.
  std::atomic<int> result{-1};
  std::thread worker([&] { result = w.ShowMessage("ソケット関数 select() に失敗しました。", MessageKind::Error); });
  // This thread is the window thread and has to pump, because the worker waits for it to show the
  // box. Joining first would leave each waiting for the other.
  ASSERT_TRUE(headless_->PumpUntil([&] { return result.load() != -1; }));
  worker.join();
  EXPECT_EQ(result.load(), win::IDOK);
  const auto boxes = headless_->MessageBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  // The record tells who asked for the box, not who showed it: the request came from the worker,
  // but the owner is still the main window.
  EXPECT_FALSE(boxes[0].fromWindowThread);
  EXPECT_EQ(boxes[0].owner, w.GetSafeHwnd());
  EXPECT_EQ(boxes[0].title, "エラー情報");
}

// Start-up shows its messages from the creation handler, before the window is
// shown: the hidden window owns them.
TEST_F(ShowMessage, BoxesWorkBeforeTheWindowIsVisible) {
  WriteProfile("[QUENTOR]\nVersion=1.5\nMonitorTimer=3600\nMonitorWait=3600000\n");
  std::vector<bool> visibleAtBox;
  // Looks up the owner while the box is open, as the window is visible by the time Open returns
  // and the state could no longer be seen.
  auto record = [&](const win::MessageBoxRecord& box) {
    visibleAtBox.push_back(win::HeadlessBackend::Of(box.owner)->IsVisible());
    return win::IDOK;
  };
  // Queued once for each expected box, and before Open, because both boxes come up during that
  // call.
  headless_->QueueAnswer(record);
  headless_->QueueAnswer(record);
  StatusWindow& w = Open();
  const auto boxes = headless_->MessageBoxes();
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].text, "ドキュメントを良く読んでからご利用下さい。");
  EXPECT_EQ(boxes[1].text, "ウィンドウ表示に関する情報を初期化しました。");
  for (const auto& box : boxes) {
    EXPECT_EQ(box.owner, w.GetSafeHwnd());
    EXPECT_EQ(box.title, "インフォメーション情報");
    EXPECT_EQ(box.type, 0x40u);
  }
  // Two entries also prove that both queued answers were used, one for each box.
  EXPECT_EQ(visibleAtBox, (std::vector<bool>{false, false}));
  EXPECT_TRUE(w.IsWindowVisible());
}

TEST(MessageStyles, EveryCodeHasARow) {
  // Covers every value of a byte, so that no code can come back without a title; those above 3
  // must all give the internal error.
  for (int code = 0; code < 256; ++code) {
    const MessageStyle s = MessageStyleFor(static_cast<MessageKind>(code));
    ASSERT_NE(s.title, nullptr);
    if (code > 3) {
      EXPECT_STREQ(s.replacement, "内部エラーが発生しました。") << code;
      EXPECT_EQ(s.type, 0x10u);
    }
  }
}

}  // namespace
