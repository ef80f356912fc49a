// The animation's choice of picture as a pure function: heat levels against
// WarnCPUTemp, the paused picture and the warning sequence's precedence.
#include "ui/animation_choice.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// One row: the CPU text and limit passed in, and the slot expected while the animation runs with
// no warning.
struct HeatCase {
  const char* cpuText;
  unsigned warnCpuTemp;
  int slot;
};

class HeatLevelTable : public ::testing::TestWithParam<HeatCase> {};

TEST_P(HeatLevelTable, CpuTextAgainstWarnCpuTemp) {
  const HeatCase& c = GetParam();
  EXPECT_EQ(ChooseAnimationPicture(1, 0, c.cpuText, c.warnCpuTemp), (AnimationChoice{false, c.slot}))
      << "CPU text \"" << c.cpuText << "\", WarnCPUTemp " << c.warnCpuTemp;
}

// The slots step down in bands of two degrees below the limit: 3 from 60, 2 from 58, 1 from 56 and
// 0 under that. So 59.9 gives 2 and 57.9 gives 1. A unit after the number does not stop it from
// being read.
INSTANTIATE_TEST_SUITE_P(
    WarnCpuTemp60, HeatLevelTable,
    ::testing::Values(HeatCase{"60.0", 60, 3}, HeatCase{"75.5", 60, 3}, HeatCase{"59.9", 60, 2},
                      HeatCase{"58.0", 60, 2}, HeatCase{"57.9", 60, 1}, HeatCase{"56.0", 60, 1},
                      HeatCase{"55.9", 60, 0}, HeatCase{"20.0", 60, 0},
                      // Not a number: counts as 0 degrees.
                      HeatCase{"*", 60, 0}, HeatCase{"<62.5", 60, 0}, HeatCase{">61.0", 60, 0},
                      HeatCase{"", 60, 0}, HeatCase{"59.9℃", 60, 2}));

// With a limit of 0, a text that counts as 0 degrees reaches the limit, so "*" gives slot 3 here
// but 0 in the table above. The bands go on below zero: -2.0 is still slot 2, -2.5 is slot 1.
INSTANTIATE_TEST_SUITE_P(
    WarnCpuTemp0, HeatLevelTable,
    ::testing::Values(HeatCase{"0.0", 0, 3}, HeatCase{"45.5", 0, 3}, HeatCase{"127.0", 0, 3},
                      HeatCase{"*", 0, 3}, HeatCase{"<52.5", 0, 3}, HeatCase{"-0.5", 0, 2},
                      HeatCase{"-2.0", 0, 2}, HeatCase{"-2.5", 0, 1}, HeatCase{"-4.5", 0, 0}));

INSTANTIATE_TEST_SUITE_P(
    WarnCpuTemp255, HeatLevelTable,
    ::testing::Values(HeatCase{"127.0", 255, 0}, HeatCase{"255.0", 255, 3},
                      HeatCase{"253.0", 255, 2}, HeatCase{"251.0", 255, 1}));

// A first argument of 0 wins over both a warning and a temperature past the limit.
TEST(AnimationChoice, StoppedPictureWhateverTheTemperatureOrWarning) {
  for (int warning : {0, 1}) {
    for (const char* text : {"20.0", "60.0", "99.9", "*"}) {
      EXPECT_EQ(ChooseAnimationPicture(0, warning, text, 60), (AnimationChoice{false, kStoppedSlot}))
          << text << " warning " << warning;
    }
  }
}

TEST(AnimationChoice, WarningStateAnimatesWhateverTheTemperature) {
  // Any nonzero state counts as a warning, including a negative one.
  for (int warning : {1, 2, -1}) {
    for (const char* text : {"20.0", "60.0", "*"}) {
      EXPECT_TRUE(ChooseAnimationPicture(1, warning, text, 60).nextFrame) << text;
    }
  }
  // The counterpart: at the limit itself but with state 0, the heat picture is chosen and no frame
  // advances.
  EXPECT_FALSE(ChooseAnimationPicture(1, 0, "60.0", 60).nextFrame);
}

}  // namespace
