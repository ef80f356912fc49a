// The warnings check works on the display texts of the latest cycle.
#include "monitor/warnings.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

namespace {

// These tests pin down three stages of the warnings check: which condition bits FindWarnings sees
// in display texts, how ComposeWarning turns those bits into the message, and how CheckWarnings
// sets the shared state and opens a box. SetTexts fills the texts for the first and last stage,
// with fans turning unless a test says otherwise. The recording view reads the same atomic state
// that CheckWarnings writes, which is how the order of storing and showing becomes visible.
void SetTexts(DisplayTexts& t, const char* cpu, const char* pwr, const char* sys,
              const char* fan1 = "3000", const char* fan2 = "3000", const char* fan3 = "3000") {
  t.CPU.Set(cpu);
  t.PWR.Set(pwr);
  t.SYS.Set(sys);
  t.Fan1.Set(fan1);
  t.Fan2.Set(fan2);
  t.Fan3.Set(fan3);
}

struct Case {
  const char* name;
  const char *cpu, *pwr, *sys, *fan1, *fan2, *fan3;
  unsigned char cpuLimit, pwrLimit, sysLimit;
  bool watch1, watch2, watch3;
  unsigned char expected;
};

const Case kCases[] = {
    {"cpu_below", "59.9", "30.0", "30.0", "1", "1", "1", 60, 60, 60, false, false, false, 0},
    {"cpu_at", "60.0", "30.0", "30.0", "1", "1", "1", 60, 60, 60, false, false, false, 0x01},
    {"pwr_at", "30.0", "60.0", "30.0", "1", "1", "1", 60, 60, 60, false, false, false, 0x02},
    {"sys_at", "30.0", "30.0", "60.0", "1", "1", "1", 60, 60, 60, false, false, false, 0x04},
    // SYS counts by its whole degrees: 59.9 stays below 60.
    {"sys_whole_degrees", "30.0", "30.0", "59.9", "1", "1", "1", 60, 60, 60, false, false, false,
     0},
    {"sys_truncated_up", "30.0", "30.0", "60.5", "1", "1", "1", 60, 60, 60, false, false, false,
     0x04},
    // A switched-off LM75 reads 0.0: a threshold of 0 holds on every cycle.
    {"off_lm75_limit0", "0.0", "0.0", "30.0", "1", "1", "1", 0, 1, 60, false, false, false, 0x01},
    {"fan2_unwatched", "30.0", "30.0", "30.0", "1", "0", "1", 60, 60, 60, false, false, false, 0},
    {"fan2_watched", "30.0", "30.0", "30.0", "1", "0", "1", 60, 60, 60, false, true, false, 0x10},
    {"fans_running", "30.0", "30.0", "30.0", "885", "1", "2", 60, 60, 60, true, true, true, 0},
    {"all", "99.0", "99.0", "99.0", "0", "0", "0", 60, 60, 60, true, true, true, 0x3F},
    {"limit255", "254.5", "255.0", "255.0", "1", "1", "1", 255, 255, 255, false, false, false,
     0x06},
    // The maxima display of button 1015 is no number and counts as 0.
    {"marked_text", "<70.0", "30.0", "30.0", "1", "1", "1", 60, 60, 60, false, false, false, 0},
    // No reading ("*": an absent chip, a read that did not reach it) holds no
    // condition, even where any number would: limits 0, every fan watched.
    {"no_readings", "*", "*", "*", "*", "*", "*", 0, 0, 0, true, true, true, 0},
    {"no_reading_beside_readings", "*", "0.0", "*", "0", "*", "1", 0, 0, 0, true, true, true,
     0x02 | 0x08},
};

class WarningConditions : public ::testing::TestWithParam<Case> {};

TEST_P(WarningConditions, FoundOnTheTexts) {
  const Case& c = GetParam();
  DisplayTexts texts;
  SetTexts(texts, c.cpu, c.pwr, c.sys, c.fan1, c.fan2, c.fan3);
  WarningLimits limits{c.cpuLimit, c.pwrLimit, c.sysLimit, c.watch1, c.watch2, c.watch3};
  EXPECT_EQ(FindWarnings(texts, limits), c.expected);
}

// The name field becomes part of the test name, so it must be unique in the table and hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Table, WarningConditions, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(WarningText, ListsTheConditionsInBitOrder) {
  EXPECT_EQ(ComposeWarning(0x01 | 0x20),
            "次の問題を検出しました。\n\n"
            "・CPU温度が高温になっています。\n"
            "・Fan3が停止しています。\n");
  EXPECT_EQ(ComposeWarning(0x3F),
            "次の問題を検出しました。\n\n"
            "・CPU温度が高温になっています。\n"
            "・PWR温度が高温になっています。\n"
            "・SYS温度が高温になっています。\n"
            "・Fan1が停止しています。\n"
            "・Fan2が停止しています。\n"
            "・Fan3が停止しています。\n");
}

// Records the messages, and the warning state at the moment each box opens.
class RecordingView : public MonitorView {
 public:
  // Only a reference is kept, so the atomic must outlive the view; the test below declares it
  // first for that reason.
  explicit RecordingView(const std::atomic<int>& state) : state_(state) {}
  void ShowValue(int, const std::string&) override {}
  int ShowMessage(const std::string& text, MessageKind kind) override {
    texts.push_back(text);
    kinds.push_back(kind);
    // Sampled inside the call, because a look at the state after CheckWarnings returns could not
    // tell whether it was set before or after the box opened.
    statesAtOpen.push_back(state_.load());
    return 1;
  }
  std::vector<std::string> texts;
  std::vector<MessageKind> kinds;
  std::vector<int> statesAtOpen;

 private:
  const std::atomic<int>& state_;
};

TEST(WarningCheck, StateAndBoxByWarnDialogAndAnimeDebug) {
  struct CheckCase {
    const char* name;
    const char* cpu;
    const char* fan1;
    bool watchFan1;
    int warnDialog, animeDebug, stateBefore;
    unsigned char found;
    int stateAfter;
    const char* box;  // nullptr: none
  } cases[] = {
      // The state is set before the box opens: the icon animates while it is open.
      {"warning", "61.0", "3000", false, 1, 0, 0, 0x01, 1,
       "次の問題を検出しました。\n\n・CPU温度が高温になっています。\n"},
      {"warn_dialog_off", "61.0", "3000", false, 0, 0, 0, 0x01, 1, nullptr},
      {"anime_debug", "30.0", "3000", false, 1, 2, 1, 0, 2, nullptr},
      {"no_condition", "30.0", "3000", false, 1, 0, 2, 0, 0, nullptr},
      {"condition_wins_over_anime_debug", "30.0", "0", true, 1, 2, 0, 0x08, 1,
       "次の問題を検出しました。\n\n・Fan1が停止しています。\n"},
  };
  for (const CheckCase& c : cases) {
    SCOPED_TRACE(c.name);
    DisplayTexts texts;
    SetTexts(texts, c.cpu, "30.0", "30.0", c.fan1);
    std::atomic<int> state{c.stateBefore};
    RecordingView view(state);
    WarningLimits limits;
    limits.fan1 = c.watchFan1;
    EXPECT_EQ(ApplyWarnings(FindWarnings(texts, limits), c.warnDialog, c.animeDebug, state, view), c.found);
    EXPECT_EQ(state.load(), c.stateAfter);
    if (c.box == nullptr) {
      EXPECT_TRUE(view.texts.empty());
    } else {
      ASSERT_EQ(view.texts.size(), 1u);
      EXPECT_EQ(view.kinds[0], MessageKind::Warning);
      EXPECT_EQ(view.texts[0], c.box);
      EXPECT_EQ(view.statesAtOpen[0], 1);
    }
  }
}

// The alerts run between the state and the box: they see the new state (a
// command that asks the monitor sees its Warning byte) and come before a box
// that may hold the window thread.
TEST(WarningCheck, StateSetRunsAfterTheStateAndBeforeTheBox) {
  for (const unsigned char conditions : {0x00, 0x01}) {
    std::atomic<int> state{conditions != 0 ? 0 : 1};
    RecordingView view(state);
    std::vector<int> statesSeen;
    std::size_t boxesBefore = 99;
    EXPECT_EQ(ApplyWarnings(conditions, 1, 0, state, view, [&] {
                statesSeen.push_back(state.load());
                boxesBefore = view.texts.size();
              }),
              conditions);
    ASSERT_EQ(statesSeen.size(), 1u);
    EXPECT_EQ(statesSeen[0], conditions != 0 ? 1 : 0);
    EXPECT_EQ(boxesBefore, 0u);
    EXPECT_EQ(view.texts.size(), conditions != 0 ? 1u : 0u);
  }
}

}  // namespace
