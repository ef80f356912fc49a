// WarnDelay and WarnHysteresis: a temperature condition as a sequence of
// readings and the conditions after each of them.
#include "monitor/warning_filter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Sequence {
  const char* name;
  int delay;
  int hysteresis;
  std::vector<const char*> cpu;  // CPU texts, one per measurement (threshold 60)
  std::string held;              // after each: '1' the CPU condition holds, '0' not
};

const Sequence kSequences[] = {
    // Both 0: the condition follows every single reading, as FindWarnings.
    {"off", 0, 0, {"59.9", "60.0", "59.9", "60.0", "61.0", "0.0"}, "010110"},
    {"delay1_is_off", 1, 0, {"59.9", "60.0", "59.9", "60.0"}, "0101"},
    // Delay 3: begins at the third reading in a row; a dip starts the count again.
    {"delay3", 3, 0, {"60.0", "61.0", "62.0", "63.0", "59.0"}, "00110"},
    {"delay3_interrupted", 3, 0, {"60.0", "61.0", "59.9", "60.0", "60.0", "60.0"}, "000001"},
    // The delay holds back the beginning only; the end comes at once.
    {"delay3_ends_at_once", 3, 0, {"70", "70", "70", "59.9", "70"}, "00100"},
    // Hysteresis 2: ends only below 58.0; 58.0 itself keeps it.
    {"hysteresis2", 0, 2, {"60.0", "59.0", "58.0", "57.9", "59.0", "60.0"}, "111001"},
    // Below the threshold but within the band does not begin a condition.
    {"hysteresis_no_begin", 0, 2, {"59.0", "58.5", "59.9"}, "000"},
    {"both", 2, 3, {"60", "57.5", "60", "60", "57.0", "56.9", "60"}, "0001100"},
    // Negative settings count as 0.
    {"negative", -4, -2, {"60.0", "59.9"}, "10"},
    // Texts that are no number count as 0.
    {"not_a_number", 0, 5, {"60.0", "*", "60.0"}, "101"},
};

class DelayAndHysteresis : public ::testing::TestWithParam<Sequence> {};

TEST_P(DelayAndHysteresis, ConditionAfterEachReading) {
  const Sequence& s = GetParam();
  WarningFilter filter;
  WarningLimits limits;
  limits.delay = s.delay;
  limits.hysteresis = s.hysteresis;
  DisplayTexts texts;
  texts.PWR.Set("30.0");
  texts.SYS.Set("30.0");
  std::string held;
  for (const char* cpu : s.cpu) {
    texts.CPU.Set(cpu);
    held += (filter.Apply(texts, limits) & kWarnCpuHot) ? '1' : '0';
  }
  EXPECT_EQ(held, s.held);
}

INSTANTIATE_TEST_SUITE_P(Sequences, DelayAndHysteresis, ::testing::ValuesIn(kSequences),
                         [](const auto& info) { return std::string(info.param.name); });

// With both settings 0 the filter gives exactly FindWarnings, all six bits,
// for readings on both sides of every threshold.
TEST(WarningFilter, BothZeroIsTheCheckOfEachCycle) {
  const char* const temps[] = {"0.0", "59.9", "60.0", "60.5", "255.0", "*"};
  const char* const fans[] = {"0", "1", "*"};
  WarningFilter filter;
  WarningLimits limits{60, 60, 60, true, true, false};
  DisplayTexts texts;
  for (const char* a : temps) {
    for (const char* b : temps) {
      for (const char* f : fans) {
        texts.CPU.Set(a);
        texts.PWR.Set(b);
        texts.SYS.Set(a);
        texts.Fan1.Set(f);
        texts.Fan2.Set("0");
        texts.Fan3.Set("0");
        ASSERT_EQ(filter.Apply(texts, limits), FindWarnings(texts, limits)) << a << " " << b << " " << f;
      }
    }
  }
}

// Each temperature has its own hold; the fans are never delayed.
TEST(WarningFilter, SensorsAreHeldApartAndFansPassAtOnce) {
  WarningFilter filter;
  WarningLimits limits{60, 50, 40, true, false, false};
  limits.delay = 2;
  DisplayTexts texts;
  texts.Fan1.Set("0");
  texts.CPU.Set("61.0");
  texts.PWR.Set("10.0");
  texts.SYS.Set("10");
  EXPECT_EQ(filter.Apply(texts, limits), kWarnFan1Stopped);
  texts.PWR.Set("55.0");
  EXPECT_EQ(filter.Apply(texts, limits), kWarnFan1Stopped | kWarnCpuHot);
  texts.SYS.Set("45");
  EXPECT_EQ(filter.Apply(texts, limits), kWarnFan1Stopped | kWarnCpuHot | kWarnPwrHot);
  texts.Fan1.Set("900");
  EXPECT_EQ(filter.Apply(texts, limits), kWarnCpuHot | kWarnPwrHot | kWarnSysHot);
}

TEST(TemperatureHold, StepsOfOneCondition) {
  EXPECT_EQ(NextTemperatureHold({}, 60.0, 60.0, 3, 0), (TemperatureHold{1, false}));
  EXPECT_EQ(NextTemperatureHold({2, false}, 60.0, 60.0, 3, 0), (TemperatureHold{3, true}));
  EXPECT_EQ(NextTemperatureHold({3, true}, 58.0, 60.0, 3, 2), (TemperatureHold{3, true}));
  EXPECT_EQ(NextTemperatureHold({3, true}, 57.99, 60.0, 3, 2), TemperatureHold{});
  // A threshold of 0 with a hysteresis never ends for a reading of 0.0 or more.
  EXPECT_EQ(NextTemperatureHold({1, true}, 0.0, 0.0, 0, 5), (TemperatureHold{1, true}));
}

}  // namespace
