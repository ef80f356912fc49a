// SensorModule: identity texts, FormatHex and the debug dump of both drivers.
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>

#include "sensors/lm75_sensor.h"
#include "sensors/lm78_sensor.h"

namespace {

// Checks SensorModule through const base references to both drivers, and through a probe that
// makes two of its setters callable. Texts are compared by content, so the tests cover default
// values, truncation, hex width and the dump format. No port bus is installed and nothing is read
// first, so the expected dump is that of freshly constructed objects.
std::string IdentityLine(const SensorModule& m) {
  char line[80];
  std::snprintf(line, sizeof line, "%s %s %s", m.GetName(), m.GetVersion(), m.GetMaker());
  return line;
}

TEST(SensorModule, IdentityOfBothDrivers) {
  Lm78Sensor lm78;
  Lm75Sensor lm75;
  const SensorModule& a = lm78;
  const SensorModule& b = lm75;
  EXPECT_EQ(IdentityLine(a), "Ostrel LM78 library 1.3 Tarnwick");
  EXPECT_EQ(IdentityLine(b), "Ostrel LM75 library 1.3 Tarnwick");
  EXPECT_STREQ(b.GetName(), "Ostrel LM75 library");
  EXPECT_STREQ(a.GetMaker(), "Tarnwick");
  EXPECT_STREQ(a.GetVersion(), "1.3");
}

struct Probe : SensorModule {
  using SensorModule::SetModuleName;
  using SensorModule::SetModuleVersion;
};

TEST(SensorModule, BaseDefaultsAndTextsThatDoNotFit) {
  Probe p;
  EXPECT_STREQ(p.GetName(), "Ostrel library");
  EXPECT_STREQ(p.GetVersion(), "1.3");
  // Forty characters go in and 31 come back, and the version below is cut from ten characters to
  // seven. An overlong text is shortened at its end, not rejected.
  p.SetModuleName("0123456789012345678901234567890123456789");
  p.SetModuleVersion("1.23456789");
  EXPECT_STREQ(p.GetName(), "0123456789012345678901234567890");  // 31 characters kept
  EXPECT_STREQ(p.GetVersion(), "1.23456");
  EXPECT_STREQ(p.GetMaker(), "Tarnwick");
}

TEST(SensorModule, FormatHex) {
  struct Case {
    unsigned value;
    const char* text;
  } cases[] = {{0x0A, "0A"}, {0x00, "00"}, {0xFF, "FF"}, {0x100, "0100"},
               {0x1FF, "01FF"}, {0xE800, "E800"}, {0xFFFF, "FFFF"}};
  Lm75Sensor m;
  for (const Case& c : cases) EXPECT_STREQ(m.FormatHex(c.value), c.text) << c.value;
  // EXPECT_EQ on two char pointers compares addresses, not text. A caller must therefore copy the
  // result before the next FormatHex call on the same module.
  const char* buffer = m.FormatHex(0x2D);
  EXPECT_EQ(buffer, m.FormatHex(0x11));  // one buffer, holding the last value
  EXPECT_STREQ(buffer, "11");
}

TEST(SensorModule, DumpsOfFreshModulesChainOnOneStream) {
  Lm75Sensor cpu, pwr;
  Lm78Sensor lm78;
  std::ostringstream out;
  out << cpu << pwr << lm78;
  std::string expected;
  for (int i = 0; i < 15; ++i) expected += "0x00 ";
  EXPECT_EQ(out.str(), expected);
}

}  // namespace
