// ReloadSettings: the settings read again and the chips configured anew,
// seen on the port bus.
#include "monitor/settings_reload.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "monitor/logfile.h"
#include "monitor/settings.h"
#include "platform/ports/port_bus.h"
#include "sensors/lm75_sensor.h"
#include "sensors/lm78_sensor.h"
#include "tests/platform/scoped_port_bus.h"
#include "tests/platform/temp_folder.h"

namespace {

// An LM78 that answers only its divisor register: the reload reads nothing else.
class DivisorRegisterBus : public win::PortBus {
 public:
  unsigned char ReadByte(unsigned short port) override {
    reads.push_back(port);
    return port == dataPort && index == 0x47 ? 0x9F : 0xFF;  // fan 1 field 1, fan 2 field 2
  }
  void WriteByte(unsigned short port, unsigned char value) override {
    writes.emplace_back(port, value);
    if (port == dataPort - 1) index = value;
  }
  unsigned short dataPort = 0;
  unsigned char index = 0;
  std::vector<unsigned short> reads;
  std::vector<std::pair<unsigned short, unsigned char>> writes;
};

// The monitor's settings and chips, reloaded from a profile in a temporary
// folder on a bus whose LM78 answers at 0x290/0x291.
class ReloadSettings : public ::testing::Test {
 protected:
  // ReloadSettings on the bus; the bus with what the reload did on it.
  std::shared_ptr<DivisorRegisterBus> Reload() {
    auto bus = std::make_shared<DivisorRegisterBus>();
    bus->dataPort = 0x291;
    testing_support::ScopedPortBus scoped(bus);
    ::ReloadSettings(s, profile, log, lm75, lm78);
    return bus;
  }

  testing_support::TempFolder dir;
  const std::string path = dir.File("QUENTOR.INI");
  win::PrivateProfile profile{path};
  LOGFILE log;
  Settings s;
  Lm75Sensor lm75[2];
  Lm78Sensor lm78;
};

TEST_F(ReloadSettings, ReadsTheProfileAgainAndReconfiguresTheChips) {
  testing_support::WriteFile(path,
                             "[QUENTOR]\nMonitorTimer=60\nAnimeTimer=300\nAddrLM75=0xe800\n"
                             "Port0LM75=0x49\nPort1LM75=0x48\nPortLM78=0x295\n"
                             "P5V=0\nM5V=300\nP12V=200\nM12V=450\n");
  LoadSettings(s, profile, log);

  // The user edits the profile while the monitor runs, then applies it.
  testing_support::WriteFile(path,
                             "[QUENTOR]\nMonitorTimer=5\nAnimeTimer=300\nAddrLM75=0xE000\n"
                             "Port0LM75=0x4A\nPort1LM75=0xFF\nPortLM78=0x290\n"
                             "DivisorFan1=200\nDivisorFan2=4\nDivisorFan3=0\n"
                             "P5V=0\nM5V=300\nP12V=200\nM12V=450\n");
  const auto bus = Reload();

  EXPECT_EQ(s.MonitorTimer, 5u);
  EXPECT_EQ(lm75[0].GetSmbusBase(), 0xE000);
  EXPECT_EQ(lm75[0].GetSlaveAddress(), 0x4A);
  EXPECT_EQ(lm75[1].GetSmbusBase(), 0xE000);
  EXPECT_EQ(lm75[1].GetSlaveAddress(), 0xFF);
  EXPECT_EQ(lm78.GetPort(), 0x290);
  // Register 0x47 is read at the new port, once.
  EXPECT_EQ(bus->writes, (std::vector<std::pair<unsigned short, unsigned char>>{{0x290, 0x47}}));
  EXPECT_EQ(bus->reads, std::vector<unsigned short>{0x291});
  EXPECT_EQ(lm78.GetDivisor(0), 1);  // 200 arrives as -56: the chip's field
  EXPECT_EQ(lm78.GetDivisor(1), 4);
  EXPECT_EQ(lm78.GetDivisor(2), 2);  // 0 gives 2
}

TEST_F(ReloadSettings, FanDivisorBytesAreSignedForEveryFan) {
  // Register 0x47 of the bus holds field 1 for fan 1 and field 2 for fan 2;
  // fan 3 has no field there and takes 2. A byte that is negative as a signed
  // char (-1, 128 to 255) takes the chip's value, 1 to 127 is the divisor.
  const int chip[3] = {1, 2, 2};
  struct Case {
    const char* text;
    int divisor;  // 0: the chip's
  } cases[] = {{"-1", 0}, {"200", 0}, {"255", 0}, {"128", 0}, {"0", 0},
               {"3", 3},  {"127", 127}, {"0x7F", 127}};
  for (int fan = 0; fan < 3; ++fan) {
    for (const Case& c : cases) {
      std::string text = "[QUENTOR]\nPortLM78=0x290\n";
      for (int i = 0; i < 3; ++i) {
        text += "DivisorFan" + std::to_string(i + 1) + "=" + (i == fan ? c.text : "5") + "\n";
      }
      testing_support::WriteFile(path, text);
      Reload();
      for (int other = 0; other < 3; ++other) {
        const int expected = other != fan ? 5 : (c.divisor != 0 ? c.divisor : chip[fan]);
        EXPECT_EQ(lm78.GetDivisor(other), expected) << "DivisorFan" << fan + 1 << "=" << c.text
                                                    << ", fan " << other + 1;
      }
    }
  }
}

}  // namespace
