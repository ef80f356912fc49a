// Lm78Sensor on a scripted bus: the bytes it puts on the ports, the divisor
// rules, and every conversion, with the open cases (fan count 0, adjustment
// -3000) giving plain numbers.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <regex>
#include <sstream>

#include "sensors/lm78_sensor.h"
#include "tests/platform/scoped_port_bus.h"
#include "tests/sensors/script_bus.h"

namespace {

using testing_support::ScopedPortBus;
using testing_support::ScriptBus;

class Lm78SensorTest : public ::testing::Test {
 protected:
  // Loads the raw values IN0..IN6, TEMP, FAN1..FAN3 through ReadValues.
  void Load(std::vector<unsigned char> raw) {
    bus_->Script(0x296, raw);
    sensor_.ReadValues();
  }
  void LoadOne(int index, unsigned char value) {
    std::vector<unsigned char> raw(11, 0);
    raw[index] = value;
    Load(raw);
  }
  void Divisors(unsigned char reg, int f1, int f2, int f3) {
    bus_->Script(0x296, {reg});
    sensor_.SetDivisors(f1, f2, f3);
  }
  std::shared_ptr<ScriptBus> bus_ = std::make_shared<ScriptBus>();
  ScopedPortBus scoped_{bus_};
  Lm78Sensor sensor_;
};

std::string Format(const char* format, double v) {
  char text[64];
  std::snprintf(text, sizeof text, format, v);
  return text;
}

TEST_F(Lm78SensorTest, ReadValuesIsOneIndexWriteAndElevenDataReads) {
  Load({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11});
  ASSERT_EQ(bus_->log.size(), 12u);
  EXPECT_EQ(bus_->log[0], (sim::PortAccess{true, 0x295, 0x60}));
  for (int i = 0; i < 11; ++i) {
    EXPECT_EQ(bus_->log[1 + i], (sim::PortAccess{false, 0x296, static_cast<unsigned char>(i + 1)}));
    EXPECT_EQ(sensor_.GetRawValue(i), i + 1);
  }
}

// PortLM78 comes from the profile as any int: the index port is its low 16
// bits, and at the top of the range the data port is still the index port + 1
// in 16 bits (0xFFFF, then 0x0000).
TEST_F(Lm78SensorTest, PortsAreTheLow16BitsOfTheSetting) {
  struct Case {
    int setting;
    unsigned short index, data;
  } cases[] = {{0x295, 0x295, 0x296},
               {0x10290, 0x290, 0x291},
               {std::numeric_limits<int>::max(), 0xFFFF, 0x0000}};
  for (const Case& c : cases) {
    bus_->log.clear();
    sensor_.SetPort(c.setting);
    bus_->Script(c.data, {0x42});
    sensor_.ReadValues();
    ASSERT_GE(bus_->log.size(), 2u);
    EXPECT_EQ(bus_->log[0], (sim::PortAccess{true, c.index, 0x60})) << c.setting;
    EXPECT_EQ(bus_->log[1], (sim::PortAccess{false, c.data, 0x42})) << c.setting;
    EXPECT_EQ(sensor_.GetPort(), c.setting);
  }
}

TEST_F(Lm78SensorTest, SetDivisorsReadsRegister0x47OnceWhateverTheArguments) {
  struct Case {
    int f1, f2, f3;
    unsigned char reg;
    unsigned char d1, d2, d3;
  } cases[] = {
      {0, -1, 0, 0x9F, 1, 2, 2},   // the chip's own fields, fan 3 fixed at 2
      {4, 4, 4, 0x9F, 4, 4, 4},    // all given: the register is read all the same
      {0, 0, 0, 0x50, 1, 1, 2},    // power-on value
      {0, 0, 0, 0xF0, 3, 3, 2},    // the raw field, not the divisor it selects
      {0, 0, 0, 0x0F, 0, 0, 2},    // VID bits play no part
      {-1, 0x102, 1, 0xA8, 2, 2, 1},  // the low 8 bits of a given divisor
      {255, -128, 0, 0x00, 255, 0, 2},
  };
  for (const Case& c : cases) {
    bus_->log.clear();
    Divisors(c.reg, c.f1, c.f2, c.f3);
    ASSERT_EQ(bus_->log.size(), 2u);
    EXPECT_EQ(bus_->log[0], (sim::PortAccess{true, 0x295, 0x47}));
    EXPECT_EQ(bus_->log[1], (sim::PortAccess{false, 0x296, c.reg}));
    EXPECT_EQ(sensor_.GetDivisor(0), c.d1) << c.f1 << " " << int(c.reg);
    EXPECT_EQ(sensor_.GetDivisor(1), c.d2) << c.f2 << " " << int(c.reg);
    EXPECT_EQ(sensor_.GetDivisor(2), c.d3) << c.f3;
  }
}

TEST_F(Lm78SensorTest, VoltagesFromTheDocumentedFigures) {
  struct Case {
    int index;
    unsigned char raw;
    double (Lm78Sensor::*get)(int) const;
    int adjust;
    double volts;
    const char* shown;
  } cases[] = {
      {3, 187, &Lm78Sensor::GetP5V, 0, 4.9866667, "4.99"},
      {4, 200, &Lm78Sensor::GetP12V, 200, 12.0, "12.00"},
      {5, 215, &Lm78Sensor::GetM12V, 450, -11.9652174, "-11.97"},
      {6, 206, &Lm78Sensor::GetM5V, 300, -4.9939394, "-4.99"},
      {3, 255, &Lm78Sensor::GetP5V, 0, 6.8, "6.80"},
      {5, 0, &Lm78Sensor::GetM12V, 450, 0.0, "0.00"},
      {6, 0, &Lm78Sensor::GetM5V, -3300, 0.0, "0.00"},  // negative divisor, raw 0: still +0
  };
  for (const Case& c : cases) {
    LoadOne(c.index, c.raw);
    const double v = (sensor_.*c.get)(c.adjust);
    EXPECT_NEAR(v, c.volts, 1e-7) << c.index << " " << int(c.raw);
    EXPECT_EQ(Format("%2.2f", v), c.shown) << c.index << " " << int(c.raw);
  }
  LoadOne(4, 200);
  EXPECT_EQ(sensor_.GetP12V(200), 12.0);  // exactly: 38400 / 3200
}

TEST_F(Lm78SensorTest, DirectInputsAt16MillivoltsPerBit) {
  for (int raw = 0; raw < 256; ++raw) {
    Load(std::vector<unsigned char>(11, static_cast<unsigned char>(raw)));
    EXPECT_DOUBLE_EQ(sensor_.GetVID(), raw * 0.016);
    EXPECT_DOUBLE_EQ(sensor_.GetVTT(), raw * 0.016);
    EXPECT_DOUBLE_EQ(sensor_.GetP33V(), raw * 0.016);
  }
  EXPECT_EQ(Format("%2.2f", sensor_.GetVID()), "4.08");  // raw 255
}

// Every raw byte with the default, unusual and degenerate adjustments: the
// display always gets a plain number, never inf or nan; raw 0 and an
// adjustment of -3000 (no divisor left) show 0.00, never -0.00.
TEST_F(Lm78SensorTest, EveryRawValueAndAdjustmentFormatsAsANumber) {
  const std::regex number("-?[0-9]+\\.[0-9]{2}");
  const int adjustments[] = {0, 200, 300, 450, -2999, -3000, -3001, -6000, 3000, 30000};
  for (int raw = 0; raw < 256; ++raw) {
    Load(std::vector<unsigned char>(11, static_cast<unsigned char>(raw)));
    for (int adjust : adjustments) {
      const double v[] = {sensor_.GetP5V(adjust), sensor_.GetP12V(adjust), sensor_.GetM12V(adjust),
                          sensor_.GetM5V(adjust)};
      for (int line = 0; line < 4; ++line) {
        const std::string shown = Format("%2.2f", v[line]);
        EXPECT_TRUE(std::regex_match(shown, number)) << raw << " " << adjust << " " << shown;
        if (adjust == -3000 || raw == 0) {
          EXPECT_EQ(shown, "0.00") << raw;
        }
      }
      // The sign follows the line (for a positive divisor) and grows with the byte.
      if (3000 + adjust > 0 && raw > 0) {
        EXPECT_GT(v[0], 0);
        EXPECT_LT(v[3], 0);
      }
    }
  }
}

// The adjustments are profile ints too: 3000 + adjust is formed without
// overflow, so the extremes give the formula's tiny values of the right sign.
TEST_F(Lm78SensorTest, ExtremeAdjustmentsDivideByTheExactSum) {
  Load(std::vector<unsigned char>(11, 200));
  const int big = std::numeric_limits<int>::max();
  const double sum = 3000.0 + big;
  EXPECT_DOUBLE_EQ(sensor_.GetP5V(big), 200 * 80 / sum);
  EXPECT_DOUBLE_EQ(sensor_.GetP12V(big), 200 * 192 / sum);
  EXPECT_DOUBLE_EQ(sensor_.GetM12V(big), 200 * -192 / sum);
  EXPECT_DOUBLE_EQ(sensor_.GetM5V(big), 200 * -80 / sum);
  const int small = std::numeric_limits<int>::min();
  EXPECT_DOUBLE_EQ(sensor_.GetP5V(small), 200 * 80 / (3000.0 + small));
}

TEST_F(Lm78SensorTest, TemperatureIsTheUnsignedByteAndTheOffset) {
  struct Case {
    unsigned char raw;
    int offset;
    double degrees;
  } cases[] = {{0xFF, 0, 255.0}, {0xFF, -5, 250.0}, {30, 0, 30.0}, {0x80, 0, 128.0},
               {0, -5, -5.0},    {45, 3, 48.0}};
  for (const Case& c : cases) {
    LoadOne(7, c.raw);
    EXPECT_EQ(sensor_.GetTemperature(c.offset), c.degrees) << int(c.raw) << " " << c.offset;
  }
}

TEST_F(Lm78SensorTest, FanSpeeds) {
  struct Case {
    unsigned fan;
    unsigned char count;
    int divisor;  // given to SetDivisors for every fan
    int rpm;
  } cases[] = {
      {0, 254, 3, 885},  // 1350000 / 762 = 1771 (remainder dropped), then halved
      {1, 75, 2, 4500},     {2, 112, 2, 3013},
      {0, 255, 1, 0},       {1, 255, 3, 0},   // no pulse within the count window
      {0, 1, 1, 675000},    {2, 1, 255, 2647},
      {0, 0, 2, 0},         // open case: no turning fan gives count 0; shown as stopped
      {3, 100, 2, 0},       {7, 100, 2, 0},   // there is no fan 3 or beyond
  };
  for (const Case& c : cases) {
    std::vector<unsigned char> raw(11, 0);
    raw[8] = raw[9] = raw[10] = c.count;
    Load(raw);
    Divisors(0x00, c.divisor, c.divisor, c.divisor);
    EXPECT_EQ(sensor_.GetFanRpm(c.fan), c.rpm) << c.fan << " " << int(c.count) << " " << c.divisor;
  }
  // Divisor 0 (the chip's field reading 0, no setting): 0 rpm for any count.
  for (int count = 0; count < 256; ++count) {
    Load(std::vector<unsigned char>(11, static_cast<unsigned char>(count)));
    Divisors(0x00, 0, 0, 1);
    EXPECT_EQ(sensor_.GetFanRpm(0), 0) << count;
    EXPECT_EQ(sensor_.GetFanRpm(1), 0) << count;
  }
}

TEST_F(Lm78SensorTest, FanSpeedFallsAsTheCountRises) {
  for (int divisor = 1; divisor <= 3; ++divisor) {
    int previous = 1 << 30;
    for (int count = 1; count < 255; ++count) {
      Load(std::vector<unsigned char>(11, static_cast<unsigned char>(count)));
      Divisors(0x00, divisor, divisor, divisor);
      const int rpm = sensor_.GetFanRpm(0);
      EXPECT_GT(rpm, 0);
      EXPECT_LE(rpm, previous) << count;
      EXPECT_EQ(sensor_.GetFanRpm(1), rpm);
      EXPECT_EQ(sensor_.GetFanRpm(2), rpm);
      previous = rpm;
    }
  }
}

TEST_F(Lm78SensorTest, DebugDumpOfTheRawValues) {
  Load({0xAF, 0x5E, 0xCE, 0xBB, 0xC8, 0xD7, 0xCE, 0x1E, 0x4B, 0x70, 0xFF});
  std::ostringstream out;
  out << sensor_;
  EXPECT_EQ(out.str(), "0xAF 0x5E 0xCE 0xBB 0xC8 0xD7 0xCE 0x1E 0x4B 0x70 0xFF ");
}

}  // namespace
