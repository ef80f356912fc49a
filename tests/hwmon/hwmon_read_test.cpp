// The hwmon backend in this process on a faked sysfs: the monitor's own LM78
// and LM75 drivers reading the kernel's values through the default wiring,
// values that change as the kernel refreshes them, an attribute whose read
// fails, missing chips and features of a wiring file named once, and the
// \\.\$QUENGATE probe.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "hwmon/install_hwmon.h"
#include "hwmon/kernel_board.h"
#include "hwmon/report.h"
#include "hwmon/sensors_library.h"
#include "hwmon/wired_readings.h"
#include "hwmon/wiring_file.h"
#include "monitor/reading_source.h"
#include "platform/ports/device_namespace.h"
#include "sensors/lm75_sensor.h"
#include "sensors/lm78_sensor.h"
#include "sensors/sensor_sleep.h"
#include "tests/hwmon/hwmon_testbed.h"
#include "tests/platform/scoped_port_bus.h"

namespace {

using hwmon::SensorsConfig;
using hwmon::SensorsLibrary;
using testing_support::HwmonTestbed;
using testing_support::kLm75CpuDevice;
using testing_support::kLm78Device;
using testing_support::kNct6775Device;

class HwmonRead : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(HwmonTestbed::Faked()) << "not running under libumockdev-preload";
    previousSink_ = hwmon::SetReportSink([this](const std::string& s) { reports_.push_back(s); });
    previousSleep_ = SetSensorSleep([](unsigned) {});
  }
  void TearDown() override {
    hwmon::SetReportSink(previousSink_);
    SetSensorSleep(previousSleep_);
  }
  std::shared_ptr<SensorsLibrary> Start(SensorsConfig config = {}) {
    std::string error;
    std::shared_ptr<SensorsLibrary> library = SensorsLibrary::Start(config, error);
    EXPECT_TRUE(library) << error;
    return library;
  }

  HwmonTestbed bed_;
  std::vector<std::string> reports_;
  hwmon::ReportSink previousSink_;
  SensorSleepFunction previousSleep_;
};

// The LM78 module configured and read as start-up and the cycle do.
struct Lm78Reading {
  explicit Lm78Reading(Lm78Sensor& lm78) {
    lm78.ReadValues();
    p5v = lm78.GetP5V(0);
    vid = lm78.GetVID();
    sys = lm78.GetTemperature(0);
    for (int i = 0; i < 3; ++i) fans[i] = lm78.GetFanRpm(i);
  }
  double p5v, vid, sys;
  int fans[3];
};

TEST_F(HwmonRead, TheDriversReadTheKernelsValuesAsTheChipsRegisters) {
  ASSERT_TRUE(bed_.Load("lm78_isa"));
  ASSERT_TRUE(bed_.Load("lm75_piix4"));
  auto board = std::make_shared<hwmon::KernelBoard>(Start());
  EXPECT_TRUE(board->HasChips());
  // The kernel serialises the SMBus: the bus's lock never waits.
  const std::unique_ptr<win::BusLock> lock = board->OpenBusLock();
  ASSERT_NE(lock, nullptr);
  EXPECT_EQ(lock->Wait(0), win::BusLockWait::kObtained);
  EXPECT_EQ(board->OpenBusLock()->Wait(0), win::BusLockWait::kObtained) << "another handle too";
  EXPECT_TRUE(lock->Release());
  EXPECT_FALSE(lock->Release());
  testing_support::ScopedPortBus bus(board);

  Lm78Sensor lm78;
  lm78.SetPort(0x295);
  lm78.SetDivisors(0, 0, 0);  // register 0x47 from fan1_div 4, fan2_div 4: fields 2, 2
  Lm78Reading r(lm78);
  EXPECT_DOUBLE_EQ(r.vid, 175 * 0.016);
  EXPECT_DOUBLE_EQ(r.p5v, 188 * 80 / 3000.0);
  EXPECT_DOUBLE_EQ(r.sys, 30.0);
  EXPECT_EQ(r.fans[0], 4500);
  EXPECT_EQ(r.fans[1], 3013);
  EXPECT_EQ(r.fans[2], 0);

  Lm75Sensor cpu, pwr, absent;
  cpu.Configure(0xE800, 0x49);
  pwr.Configure(0xE800, 0x48);
  absent.Configure(0xE800, 0x4A);
  cpu.ReadTemperature();
  pwr.ReadTemperature();
  absent.ReadTemperature();  // no slave: a device error, the reading stays
  EXPECT_DOUBLE_EQ(cpu.GetTemperature(0), 45.5);
  EXPECT_DOUBLE_EQ(pwr.GetTemperature(0), 38.0);
  EXPECT_DOUBLE_EQ(absent.GetTemperature(0), 0.0);
  EXPECT_EQ(reports_, std::vector<std::string>{});

  // The kernel's next refresh: the next cycle reads it.
  bed_.Set(kLm78Device, "in3_input", "3200\n");
  bed_.Set(kLm78Device, "fan1_input", "2410\n");
  bed_.Set(kLm75CpuDevice, "temp1_input", "-5000\n");
  Lm78Reading after(lm78);
  EXPECT_DOUBLE_EQ(after.p5v, 200 * 80 / 3000.0);
  EXPECT_EQ(after.fans[0], (1350000 / (140 * 2)) / 2);  // count 1350000 / (2410 x 4) = 140
  cpu.ReadTemperature();
  EXPECT_DOUBLE_EQ(cpu.GetTemperature(0), 251.0);  // 0xFB, as the chip's own register reads
}

TEST_F(HwmonRead, AnAttributeThatFailsKeepsThePreviousValueAndSaysSoOnce) {
  ASSERT_TRUE(bed_.Load("lm78_isa"));
  ASSERT_TRUE(bed_.Load("lm75_piix4"));
  auto board = std::make_shared<hwmon::KernelBoard>(Start());
  testing_support::ScopedPortBus bus(board);
  Lm78Sensor lm78;
  lm78.SetPort(0x295);
  lm78.SetDivisors(0, 0, 0);
  Lm75Sensor cpu;
  cpu.Configure(0xE800, 0x49);
  const double p5v = Lm78Reading(lm78).p5v;
  cpu.ReadTemperature();

  bed_.MakeReadFail(kLm78Device, "in3_input");
  bed_.MakeReadFail(kLm75CpuDevice, "temp1_input");
  bed_.Set(kLm78Device, "in0_input", "2816\n");  // the others go on
  for (int cycle = 0; cycle < 3; ++cycle) {
    Lm78Reading r(lm78);
    cpu.ReadTemperature();
    EXPECT_DOUBLE_EQ(r.p5v, p5v) << cycle;
    EXPECT_DOUBLE_EQ(r.vid, 176 * 0.016) << cycle;
    EXPECT_DOUBLE_EQ(cpu.GetTemperature(0), 45.5) << cycle;
  }
  EXPECT_EQ(reports_,
            (std::vector<std::string>{
                "in3_input of lm78-isa-0290 cannot be read (I/O error: Input/output error); "
                "+5V keeps its previous value (said once)",
                "temp1_input of lm75-i2c-0-49 cannot be read (I/O error: Input/output error); "
                "the LM75 at 0x49 keeps its previous value (said once)"}));

  bed_.Remove(kLm78Device, "in3_input");
  bed_.Set(kLm78Device, "in3_input", "2400\n");
  EXPECT_DOUBLE_EQ(Lm78Reading(lm78).p5v, 150 * 80 / 3000.0);
}

TEST_F(HwmonRead, MissingChipsOfTheDefaultWiringAreNamedOnce) {
  ASSERT_TRUE(bed_.Load("lm78_isa"));
  auto board = std::make_shared<hwmon::KernelBoard>(Start());
  EXPECT_TRUE(board->HasChips());
  EXPECT_EQ(reports_, (std::vector<std::string>{
                          "no chip matches lm75-*-49 (LM75 #0, the CPU temperature at SMBus "
                          "address 0x49); libsensors found lm78-isa-0290",
                          "no chip matches lm75-*-48 (LM75 #1, the PWR temperature at SMBus "
                          "address 0x48); libsensors found lm78-isa-0290"}));
}

TEST_F(HwmonRead, AWiredChipOrFeatureThatIsMissingIsNamedOnceAndTheRestIsRead) {
  ASSERT_TRUE(bed_.Load("nct6775_isa"));
  ASSERT_TRUE(bed_.Load("k10temp_pci"));
  hwmon::Wiring wiring;
  std::string error;
  ASSERT_TRUE(hwmon::ParseWiring("CPU = it87-isa-* temp1\n"
                                 "SYS = nct6775-isa-* SYSTIN\n"
                                 "+5V = nct6775-isa-* in12\n"
                                 "Fan1 = nct6775-isa-* \"SYSTIN\"\n"
                                 "PWR = k10temp-pci-* Tccd1\n",
                                 wiring, error))
      << error;
  auto library = Start({SensorsConfig::kEmpty, ""});
  hwmon::WiredReadings readings(library, wiring);
  EXPECT_TRUE(readings.HasInputs());
  FieldReadings values;
  for (int cycle = 0; cycle < 3; ++cycle) readings.Read(values);
  EXPECT_EQ(reports_,
            (std::vector<std::string>{
                "no chip matches it87-isa-* (CPU, line 1); libsensors found k10temp-pci-00c3, "
                "nct6775-isa-0290; CPU shows *",
                "nct6775-isa-0290 has no feature in12 (+5V, line 3); it has in0, in1, in2, in3, "
                "in4, in5, in6, in7, in8, fan1, fan2, fan3, temp1 (\"SYSTIN\"), temp2 "
                "(\"CPUTIN\"), temp3 (\"AUXTIN\"), temp7 (\"PECI Agent 0\"), cpu0_vid; +5V shows *",
                "temp1 of nct6775-isa-0290 is not a fan (Fan1, line 4); Fan1 shows *"}));
  const FieldReadings expected = {std::nullopt, 44.25, 33.5};
  EXPECT_EQ(values, expected);
}

TEST_F(HwmonRead, AWiredFieldWhoseReadFailsKeepsItsValueOrHasNoneYet) {
  ASSERT_TRUE(bed_.Load("nct6775_isa"));
  hwmon::Wiring wiring;
  std::string error;
  ASSERT_TRUE(hwmon::ParseWiring("SYS = nct6775-isa-* SYSTIN\nVID = nct6775-isa-* in0\n",
                                 wiring, error));
  hwmon::WiredReadings readings(Start(), wiring);
  // After libsensors' scan (which skips a link), before the first read.
  bed_.MakeReadFail(kNct6775Device, "in0_input");
  FieldReadings values;
  readings.Read(values);
  EXPECT_EQ(values[2], 33.5);
  EXPECT_EQ(values[6], std::nullopt);  // never read: no value, not a zero

  bed_.MakeReadFail(kNct6775Device, "temp1_input");
  FieldReadings again;
  readings.Read(again);
  readings.Read(again);
  EXPECT_EQ(again[2], 33.5);
  EXPECT_EQ(again[6], std::nullopt);
  EXPECT_EQ(reports_,
            (std::vector<std::string>{
                "in0_input of nct6775-isa-0290 cannot be read (I/O error: Input/output error); "
                "VID has no value until it can be read (said once)",
                "temp1_input of nct6775-isa-0290 cannot be read (I/O error: Input/output "
                "error); SYS keeps its previous value (said once)"}));
}

TEST_F(HwmonRead, TheGateProbeOpensWhenAWiredChipIsFound) {
  const struct {
    std::vector<const char*> fixtures;
    bool opens;
  } cases[] = {{{"lm78_isa", "lm75_piix4"}, true}, {{"lm75_piix4"}, true}, {{"k10temp_pci"}, false}};
  for (const auto& c : cases) {
    HwmonTestbed bed;
    for (const char* f : c.fixtures) ASSERT_TRUE(bed.Load(f));
    reports_.clear();
    std::string error;
    ASSERT_TRUE(hwmon::InstallHwmonBoard("hwmon", error)) << error;
    for (int open = 0; open < 2; ++open) {
      auto device = win::CreateFileA(win::kQuengatePath, win::GENERIC_READ, 0, nullptr,
                                     win::OPEN_EXISTING, win::FILE_ATTRIBUTE_NORMAL, nullptr);
      EXPECT_EQ(device != nullptr, c.opens) << c.fixtures.front();
    }
    if (!c.opens) {
      EXPECT_EQ(reports_.back(),
                "neither the LM78 nor an LM75 is published by the kernel: nothing to show");
      EXPECT_EQ(std::count(reports_.begin(), reports_.end(), reports_.back()), 1);
    }
    win::SetPortBus(nullptr);
    win::UnregisterDevice(win::kQuengateDevice);
  }
}

}  // namespace
