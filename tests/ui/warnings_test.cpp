// The warnings after every measurement pass, on the simulated board: the
// conditions, the text of the box, WarnDialog, AnimeDebug, and one open
// warning box at a time while measurements go on behind it.
#include <gtest/gtest.h>

#include <string>

#include "tests/ui/status_window_fixture.h"

namespace {

using testing_support::StatusWindowTest;

class Warnings : public StatusWindowTest {};

struct WarnCase {
  const char* name;
  const char* board[2];
  const char* profile;
  const char* lines;  // the box's lines below its header; nullptr: no box
};

const WarnCase kCases[] = {
    {"cpu_at", {"LM75:0x49.TEMP=60.0", nullptr}, "", "・CPU温度が高温になっています。\n"},
    {"cpu_just_below", {"LM75:0x49.TEMP=59.5", nullptr}, "", nullptr},
    {"pwr_at", {"LM75:0x48.TEMP=60.0", nullptr}, "", "・PWR温度が高温になっています。\n"},
    {"sys_at", {"LM78.TEMP=60", nullptr}, "", "・SYS温度が高温になっています。\n"},
    {"sys_lower_limit", {"LM78.TEMP=31", nullptr}, "WarnSYSTemp=31\n", "・SYS温度が高温になっています。\n"},
    {"threshold_256_is_0", {"LM75:0x49.TEMP=0.0", nullptr}, "WarnCPUTemp=256\n",
     "・CPU温度が高温になっています。\n"},
    {"fan3_stopped_unwatched", {nullptr, nullptr}, "", nullptr},
    {"fan3_stopped_watched", {nullptr, nullptr}, "WarnFan3=1\n", "・Fan3が停止しています。\n"},
    {"fan1_running_watched", {nullptr, nullptr}, "WarnFan1=1\n", nullptr},
    {"cpu_and_fan3", {"LM75:0x49.TEMP=70.0", nullptr}, "WarnFan3=1\n",
     "・CPU温度が高温になっています。\n・Fan3が停止しています。\n"},
    {"lm75_off_threshold_0", {nullptr, nullptr}, "Port1LM75=0xFF\nWarnPWRTemp=0\n",
     "・PWR温度が高温になっています。\n"},
    {"lm75_off_threshold_1", {nullptr, nullptr}, "Port1LM75=0xFF\nWarnPWRTemp=1\n", nullptr},
    {"fans_stopped", {"LM78.FAN1=255", "LM78.FAN2=255"}, "WarnFan1=1\nWarnFan2=1\n",
     "・Fan1が停止しています。\n・Fan2が停止しています。\n"},
};

class WarningCases : public StatusWindowTest, public ::testing::WithParamInterface<WarnCase> {};

TEST_P(WarningCases, ConditionsAndTheirBox) {
  const WarnCase& c = GetParam();
  for (const char* a : c.board) {
    if (a != nullptr) {
      ASSERT_TRUE(SetBoard(a));
    }
  }
  WriteProfile(std::string(kQuietProfile) + c.profile);
  StatusWindow& w = Open();
  ClickMeasure();
  const auto boxes = headless_->MessageBoxes();
  if (c.lines == nullptr) {
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(w.WarningState(), 0);
  } else {
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].title, "ワーニング情報");
    EXPECT_EQ(boxes[0].type, 0x30u);
    EXPECT_EQ(boxes[0].text, std::string("次の問題を検出しました。\n\n") + c.lines);
    EXPECT_EQ(boxes[0].owner, w.GetSafeHwnd());
    EXPECT_EQ(w.WarningState(), 1);
    EXPECT_EQ(w.WarningBoxOpen(), 0);
  }
}

INSTANTIATE_TEST_SUITE_P(Table, WarningCases, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Warnings, WarnDialogOffSetsTheStateWithoutABox) {
  ASSERT_TRUE(SetBoard("LM75:0x49.TEMP=75.0"));
  WriteProfile(std::string(kQuietProfile) + "WarnDialog=0\n");
  StatusWindow& w = Open();
  ClickMeasure();
  EXPECT_EQ(w.WarningState(), 1);
  EXPECT_TRUE(headless_->MessageBoxes().empty());
}

TEST_F(Warnings, WithoutAConditionTheStateIsAnimeDebug) {
  WriteProfile(std::string(kQuietProfile) + "AnimeDebug=2\n");
  StatusWindow& w = Open();
  EXPECT_EQ(w.WarningState(), 0);  // before the first check
  ClickMeasure();
  EXPECT_EQ(w.WarningState(), 2);
  ASSERT_TRUE(SetBoard("LM75:0x49.TEMP=75.0"));
  ClickMeasure();
  EXPECT_EQ(w.WarningState(), 1);
  ASSERT_TRUE(SetBoard("LM75:0x49.TEMP=45.5"));
  ClickMeasure();
  EXPECT_EQ(w.WarningState(), 2);
  EXPECT_EQ(headless_->MessageBoxes().size(), 1u);
}

// A timed measurement that arrives while the warning box is open runs behind
// it (the box's loop keeps the window's messages flowing), finds the warning
// box open and drops its warning, but still brings the window forward. Once
// the box is closed, the next warning opens a box again.
TEST_F(Warnings, TwoWarningsWhileTheFirstBoxIsOpenGiveOneBox) {
  ASSERT_TRUE(SetBoard("LM75:0x49.TEMP=75.0"));
  StatusWindow& w = Open();
  int cycles = 0;
  w.SetValuesListener([&](const DisplayTexts&) { ++cycles; });
  size_t boxesWhileOpen = 0;
  int foregroundBefore = 0, foregroundAfter = 0;
  headless_->QueueAnswer([&](const win::MessageBoxRecord&) {
    foregroundBefore = Hwnd()->ForegroundCount();
    for (int i = 0; i < 2; ++i) {
      EXPECT_TRUE(w.PostMessage(WM_MEASURE));
      headless_->ProcessPending();
    }
    foregroundAfter = Hwnd()->ForegroundCount();
    boxesWhileOpen = headless_->MessageBoxes().size();
    return win::IDOK;
  });
  ClickMeasure();
  EXPECT_EQ(cycles, 3);
  EXPECT_EQ(boxesWhileOpen, 1u);
  EXPECT_EQ(foregroundAfter, foregroundBefore + 2);
  EXPECT_EQ(headless_->MessageBoxes().size(), 1u);
  EXPECT_EQ(w.WarningBoxOpen(), 0);
  EXPECT_EQ(w.WarningState(), 1);

  ClickMeasure();
  EXPECT_EQ(headless_->MessageBoxes().size(), 2u);
}

TEST_F(Warnings, AnErrorWhileTheWarningBoxIsOpenOpensOnTopOfIt) {
  ASSERT_TRUE(SetBoard("LM75:0x49.TEMP=75.0"));
  WriteProfile(std::string(kQuietProfile) + "LogFile=" + folder_.File("missing/h.log") + "\n");
  StatusWindow& w = Open();
  // The first cycle's history error comes before its warning; answer it, then
  // measure again while the warning box is open.
  headless_->QueueAnswer(win::IDOK);
  headless_->QueueAnswer([&](const win::MessageBoxRecord&) {
    EXPECT_TRUE(w.PostMessage(WM_MEASURE));
    headless_->ProcessPending();
    return win::IDOK;
  });
  ClickMeasure();
  const auto boxes = headless_->MessageBoxes();
  ASSERT_EQ(boxes.size(), 3u);
  EXPECT_EQ(boxes[0].title, "エラー情報");
  EXPECT_EQ(boxes[1].title, "ワーニング情報");
  EXPECT_EQ(boxes[2].title, "エラー情報");
  EXPECT_EQ(boxes[2].depth, 2);  // above the open warning
}

}  // namespace
