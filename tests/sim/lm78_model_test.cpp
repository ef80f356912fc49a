// The LM78 model on its own: index register, the auto-incrementing value
// window, register 0x47 and the access counters.
#include <gtest/gtest.h>

#include "sensors/regs/lm78_regs.h"
#include "sim/lm78_model.h"

namespace {

using sim::BoardStats;
using sim::Lm78Model;

// Exercises the LM78 model through its two ports: a write to the index port selects a register,
// and the data port then reads or writes it. The fixture resets the chip and gives each value
// register a distinct content, so a read from the wrong register is visible in the result. Reads
// also take the statistics object, whose counters some tests check afterwards.
constexpr int kIndex = 0;
constexpr int kData = 1;

class Lm78ModelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    sim::Lm78Reset(chip_, 0x295);
    // Must follow the reset, which zeroes these registers. Register 0x20 + i holds 0xA0 + i, so
    // 0x27 reads as 0xA7.
    for (int i = 0; i < 0x20; ++i) chip_.regs[lm78::kRegIn0 + i] = static_cast<std::uint8_t>(0xA0 + i);
  }
  // Leaves the index on the register it read, or one further inside the window, and its data read
  // counts in stats_.
  std::uint8_t ReadReg(std::uint8_t reg) {
    sim::Lm78Write(chip_, kIndex, reg);
    return sim::Lm78Read(chip_, kData, stats_);
  }
  Lm78Model chip_{};
  BoardStats stats_;
};

TEST_F(Lm78ModelTest, DecodesItsPortPairOnly) {
  EXPECT_FALSE(sim::Lm78Decodes(chip_, 0x294));
  EXPECT_TRUE(sim::Lm78Decodes(chip_, 0x295));
  EXPECT_TRUE(sim::Lm78Decodes(chip_, 0x296));
  EXPECT_FALSE(sim::Lm78Decodes(chip_, 0x297));
}

TEST_F(Lm78ModelTest, PowerOnValues) {
  // The fixture's chip has its value registers overwritten, so power-on contents need a chip of
  // their own.
  Lm78Model fresh{};
  sim::Lm78Reset(fresh, 0x295);
  EXPECT_EQ(fresh.regs[lm78::kRegConfig], 0x08);
  EXPECT_EQ(fresh.regs[lm78::kRegFanDivisor], 0x50);  // both fans divide by 2
  EXPECT_EQ(fresh.regs[lm78::kRegIn0], 0);
}

TEST_F(Lm78ModelTest, IndexKeepsSevenBitsAndReadsBack) {
  sim::Lm78Write(chip_, kIndex, 0xC7);
  EXPECT_EQ(sim::Lm78Read(chip_, kIndex, stats_), 0x47);
}

TEST_F(Lm78ModelTest, WindowFrom0x60ReadsTheValueRamInABurst) {
  sim::Lm78Write(chip_, kIndex, lm78::kRegValueWindow);
  for (int i = 0; i < lm78::kValueCount; ++i) {
    EXPECT_EQ(sim::Lm78Read(chip_, kData, stats_), 0xA0 + i) << i;
  }
  // Each data read moved the index by one, from 0x60 to 0x6B after eleven. Those eleven reads
  // count as a single scan.
  EXPECT_EQ(sim::Lm78Read(chip_, kIndex, stats_), 0x60 + lm78::kValueCount);
  EXPECT_EQ(stats_.lm78ValueReads, 11u);
  EXPECT_EQ(stats_.lm78Scans, 1u);

  // Outside the window the index stays: the same register again.
  sim::Lm78Write(chip_, kIndex, 0x27);
  EXPECT_EQ(sim::Lm78Read(chip_, kData, stats_), 0xA7);
  EXPECT_EQ(sim::Lm78Read(chip_, kData, stats_), 0xA7);
  EXPECT_EQ(sim::Lm78Read(chip_, kIndex, stats_), 0x27);
}

TEST_F(Lm78ModelTest, MeasuredValuesAreReadOnlyLimitsAreNot) {
  sim::Lm78Write(chip_, kIndex, 0x23);
  sim::Lm78Write(chip_, kData, 0x11);
  EXPECT_EQ(ReadReg(0x23), 0xA3);
  sim::Lm78Write(chip_, kIndex, 0x2B);  // IN0 high limit
  sim::Lm78Write(chip_, kData, 0x11);
  EXPECT_EQ(ReadReg(0x2B), 0x11);
}

TEST_F(Lm78ModelTest, FanDivisorRegisterKeepsTheVidPins) {
  chip_.regs[lm78::kRegFanDivisor] = 0x5A;
  sim::Lm78Write(chip_, kIndex, lm78::kRegFanDivisor);
  sim::Lm78Write(chip_, kData, 0xF3);
  // The high four bits come from the written 0xF3 and the low four stay from 0x5A, giving 0xFA.
  EXPECT_EQ(ReadReg(lm78::kRegFanDivisor), 0xFA);
  EXPECT_EQ(stats_.lm78DivisorReads, 1u);
  EXPECT_EQ(stats_.lm78ValueReads, 0u);
}

}  // namespace
