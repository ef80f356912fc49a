// The LM75 model: temperature register encoding in physical units, the
// pointer, and the writable limit registers.
#include <gtest/gtest.h>

#include "sensors/regs/lm75_regs.h"
#include "sim/lm75_model.h"

namespace {

// Checks the LM75 model's functions directly on a chip structure, with no bus or board between. A
// temperature is a signed count of half degrees in the top nine bits of a word: 45.5 is 91 halves,
// and 91 * 128 = 0x2D80, while -0.5 is -1 half, 0xFF80.
TEST(Lm75Model, TemperatureRegisterInHalfDegrees) {
  struct Case {
    double celsius;
    std::uint16_t reg;
  } cases[] = {
      {45.5, 0x2D80}, {45.0, 0x2D00}, {0.0, 0x0000},   {0.5, 0x0080},  {-0.5, 0xFF80},
      {-1.0, 0xFF00}, {125.0, 0x7D00}, {-55.0, 0xC900}, {127.5, 0x7F80}, {-128.0, 0x8000},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(sim::Lm75RegisterFromCelsius(c.celsius), c.reg) << c.celsius;
    EXPECT_EQ(sim::Lm75CelsiusFromRegister(c.reg), c.celsius) << c.celsius;
  }
  // The low seven bits carry nothing.
  EXPECT_EQ(sim::Lm75CelsiusFromRegister(0x2D7F), 45.0);
}

TEST(Lm75Model, RegistersByPointer) {
  sim::Lm75Model chip{};
  sim::Lm75Reset(chip, 0x49);
  chip.temperature = 0x2D80;
  EXPECT_EQ(sim::Lm75ReadWord(chip, lm75::kRegTemperature), 0x2D80);
  // A received byte is the high half of the register the pointer selects, here whole degrees: 0x2D
  // is 45, and the half degree is lost.
  EXPECT_EQ(sim::Lm75ReceiveByte(chip), 0x2D);
  EXPECT_EQ(sim::Lm75ReadWord(chip, lm75::kRegHysteresis), 75 << 8);
  EXPECT_EQ(sim::Lm75ReadWord(chip, lm75::kRegOverTemp), 80 << 8);

  sim::Lm75WriteWord(chip, lm75::kRegTemperature, 0x1234);  // read-only
  EXPECT_EQ(chip.temperature, 0x2D80);
  sim::Lm75WriteWord(chip, lm75::kRegOverTemp, 0x5AFF);  // nine bits are kept
  // 0x5AFF loses its low seven bits and becomes 0x5A80, which is 90.5 degrees.
  EXPECT_EQ(sim::Lm75ReadWord(chip, lm75::kRegOverTemp), 0x5A80);
  sim::Lm75WriteByte(chip, lm75::kRegConfig, 0x01);
  EXPECT_EQ(sim::Lm75ReadByte(chip, lm75::kRegConfig), 0x01);
  // Moves the pointer without writing data, so the next received byte comes from the temperature
  // register again.
  sim::Lm75SendByte(chip, lm75::kRegTemperature);
  EXPECT_EQ(sim::Lm75ReceiveByte(chip), 0x2D);
}

}  // namespace
