// The kernel's lm78/lm75 sysfs values turned back into chip registers: every
// register value the kernel can publish comes back as itself.
#include <gtest/gtest.h>

#include "hwmon/kernel_units.h"
#include "sim/lm75_model.h"

namespace {

using namespace hwmon;

// As the kernel's lm78 driver prints a register (drivers/hwmon/lm78.c).
long KernelInMillivolts(int reg) { return reg * 16L; }
long KernelFanRpm(int count, int div) {
  return count == 0 ? -1 : count == 255 ? 0 : 1350000L / (count * div);
}

TEST(KernelUnits, EveryLm78VoltageRegisterComesBack) {
  for (int reg = 0; reg <= 255; ++reg) {
    EXPECT_EQ(Lm78InRegister(KernelInMillivolts(reg) / 1000.0), reg) << reg;
  }
  EXPECT_EQ(Lm78InRegister(-0.5), 0);     // clamped, never wrapped
  EXPECT_EQ(Lm78InRegister(9.0), 255);
  EXPECT_EQ(Lm78InRegister(3.007), 188);  // nearest step of a value between steps
}

TEST(KernelUnits, EveryLm78TemperatureRegisterComesBackAsTheByteTheChipHolds) {
  for (int degrees = -128; degrees <= 127; ++degrees) {
    EXPECT_EQ(Lm78TempRegister(degrees * 1000 / 1000.0), static_cast<std::uint8_t>(degrees))
        << degrees;
  }
  EXPECT_EQ(Lm78TempRegister(30.9), 30);   // whole degrees, as the register has them
  EXPECT_EQ(Lm78TempRegister(-0.5), 0xFF); // towards minus infinity
}

TEST(KernelUnits, EveryFanCountComesBackWithEachDivisor) {
  for (int div : {1, 2, 4, 8}) {
    for (int count = 1; count <= 254; ++count) {
      EXPECT_EQ(Lm78FanCount(KernelFanRpm(count, div), div), count) << count << "/" << div;
    }
    EXPECT_EQ(Lm78FanCount(KernelFanRpm(255, div), div), 255) << div;  // no pulses
    EXPECT_EQ(Lm78FanCount(KernelFanRpm(0, div), div), 0) << div;      // counter overflowed
  }
}

TEST(KernelUnits, DivisorFieldsAreTheLogarithmOfTheKernelsDivisor) {
  const struct {
    double divisor;
    std::uint8_t field;
  } cases[] = {{1, 0}, {2, 1}, {4, 2}, {8, 3}, {3, 1}, {16, 3}, {0, 0}};
  for (const auto& c : cases) EXPECT_EQ(Lm78DivisorField(c.divisor), c.field) << c.divisor;
  for (std::uint8_t field = 0; field < 4; ++field) {
    EXPECT_EQ(Lm78DivisorField(Lm78Divisor(field)), field);
  }
}

TEST(KernelUnits, EveryLm75HalfDegreeComesBackAndFinerValuesGoDown) {
  for (int halves = -110; halves <= 250; ++halves) {  // -55 to +125 degrees
    const double celsius = halves / 2.0;
    EXPECT_EQ(Lm75Register(halves * 500 / 1000.0), sim::Lm75RegisterFromCelsius(celsius))
        << celsius;
  }
  // A 12-bit part (tmp75, lm75b) read by the driver: its 9 top bits.
  EXPECT_EQ(Lm75Register(45.4375), sim::Lm75RegisterFromCelsius(45.0));
  EXPECT_EQ(Lm75Register(45.9375), sim::Lm75RegisterFromCelsius(45.5));
  EXPECT_EQ(Lm75Register(-0.0625), sim::Lm75RegisterFromCelsius(-0.5));
}

TEST(KernelUnits, SmbusBaseComesFromTheAdaptersName) {
  const struct {
    const char* name;
    int base;
  } cases[] = {{"SMBus PIIX4 adapter at e800", 0xE800},
               {"SMBus PIIX4 adapter port 0 at 0b00", 0x0B00},
               {"SMBus PIIX4 adapter port 2 at 0b20", 0x0B20},
               {"SMBus I801 adapter at f040", 0xF040},
               {"ISA main adapter", 0xE800},
               {"SMBus adapter at ", 0xE800},
               {"", 0xE800},
               {nullptr, 0xE800}};
  for (const auto& c : cases) {
    EXPECT_EQ(SmbusBaseFromAdapterName(c.name, 0xE800), c.base) << (c.name ? c.name : "null");
  }
}

}  // namespace
