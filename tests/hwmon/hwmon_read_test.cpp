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
#include "monitor/display_texts.h"
#include "monitor/reading_source.h"
#include "platform/ports/device_namespace.h"
#include "platform/ports/port_access_problem.h"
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

// Runs the backend inside the test process. Its messages are collected in reports_ and the
// drivers' sleep is replaced by nothing, so cycles follow each other at once. Both settings are
// global, and the sink refers to this fixture object, so TearDown must put the earlier ones back
// before the object goes away.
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
    // An ASSERT macro returns from a void function only, so a function with a result has to use
    // EXPECT. The caller gets the null pointer after a failed start.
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
  // Each construction is one measuring cycle: ReadValues fetches from the chip first, then the
  // getters copy what it stored. A test gets a new cycle by making a new object.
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

// Each fan's count is rebuilt with its own divisor: fan 1 counts with 2,
// fan 2 with 8 (the example board gives both 4, where a mix-up cannot show).
TEST_F(HwmonRead, EachFanIsCountedWithItsOwnDivisor) {
  ASSERT_TRUE(bed_.Load("lm78_isa"));
  // Counts 75 and 112, as the kernel shows them: 1350000 / (count x divisor).
  bed_.Set(kLm78Device, "fan1_div", "2\n");
  bed_.Set(kLm78Device, "fan1_input", "9000\n");
  bed_.Set(kLm78Device, "fan2_div", "8\n");
  bed_.Set(kLm78Device, "fan2_input", "1506\n");
  auto board = std::make_shared<hwmon::KernelBoard>(Start());
  testing_support::ScopedPortBus bus(board);
  Lm78Sensor lm78;
  lm78.SetPort(0x295);
  lm78.SetDivisors(0, 0, 0);
  EXPECT_EQ(lm78.GetDivisor(0), 1);  // the 2-bit fields: 2 = 1 << 1, 8 = 1 << 3
  EXPECT_EQ(lm78.GetDivisor(1), 3);
  lm78.ReadValues();
  // The counts the chip itself would hold; with the other fan's divisor fan 2
  // would be 1350000 / (1506 x 2) = 448, beyond the register (254).
  EXPECT_EQ(lm78.GetRawValue(8), 75);
  EXPECT_EQ(lm78.GetRawValue(9), 112);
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
  // This cycle has to come before the failures, because it supplies the previous values that the
  // later ones must keep.
  const double p5v = Lm78Reading(lm78).p5v;
  cpu.ReadTemperature();

  bed_.MakeReadFail(kLm78Device, "in3_input");
  bed_.MakeReadFail(kLm75CpuDevice, "temp1_input");
  // 2816 mV / 16 = 176, a changed value, which shows that one failing attribute does not stop the
  // reading of its neighbours.
  bed_.Set(kLm78Device, "in0_input", "2816\n");  // the others go on
  // Three cycles with two failing attributes must still leave just two messages in reports_.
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

  // The failing entry is removed before a readable one is written in its place. 2400 mV / 16 =
  // 150, and the same board must pick it up without a restart.
  bed_.Remove(kLm78Device, "in3_input");
  bed_.Set(kLm78Device, "in3_input", "2400\n");
  EXPECT_DOUBLE_EQ(Lm78Reading(lm78).p5v, 150 * 80 / 3000.0);
}

// Values the kernel cannot have measured: not a number, not finite, or
// outside what the quantity physically is (for the LM78 and LM75: what their
// registers can hold). Each is a failed read: the field keeps its previous
// value (or, never read, has none), no clamped or zero value takes its place,
// and it is said once however often it is read.
TEST_F(HwmonRead, AValueThatIsNoMeasurementIsAFailedReadSaidOnce) {
  const struct {
    const char* attribute;
    const char* text;
    std::size_t field;  // in FieldReadings
    double kept;
  } wired[] = {
      {"in0_input", "abc\n", 6, 1.208},        {"in0_input", "", 6, 1.208},
      {"in0_input", "nan\n", 6, 1.208},        {"in0_input", "1e400\n", 6, 1.208},
      {"in0_input", "-2000000\n", 6, 1.208},   {"temp1_input", "-300000\n", 2, 33.5},
      {"temp1_input", "5000000\n", 2, 33.5},   {"temp1_input", "-nan\n", 2, 33.5},
      {"fan1_input", "-5\n", 3, 870.0},        {"fan1_input", "inf\n", 3, 870.0},
      {"fan1_input", "99999999\n", 3, 870.0},
  };
  hwmon::Wiring wiring;
  std::string error;
  ASSERT_TRUE(hwmon::ParseWiring("SYS = nct6775-isa-* SYSTIN\nFan1 = nct6775-isa-* fan1\n"
                                 "VID = nct6775-isa-* in0\n",
                                 wiring, error));
  for (const auto& c : wired) {
    const std::string row = std::string(c.attribute) + "=" + c.text;
    HwmonTestbed bed;
    ASSERT_TRUE(bed.Load("nct6775_isa"));
    reports_.clear();
    hwmon::WiredReadings readings(Start(), wiring);
    FieldReadings values;
    readings.Read(values);
    ASSERT_EQ(values[c.field], c.kept) << row;
    bed.Set(kNct6775Device, c.attribute, c.text);
    for (int cycle = 0; cycle < 3; ++cycle) {
      readings.Read(values);
      EXPECT_EQ(values[c.field], c.kept) << row << " cycle " << cycle;
    }
    ASSERT_EQ(reports_.size(), 1u) << row;
    EXPECT_EQ(reports_[0].rfind(std::string(c.attribute) + " of nct6775-isa-0290 ", 0), 0u)
        << reports_[0];
    EXPECT_NE(reports_[0].find(std::string(kDisplayFields[c.field].label) +
                               " keeps its previous value (said once)"),
              std::string::npos)
        << reports_[0];
  }

  // Never read: no value at all, shown as *.
  HwmonTestbed bed;
  ASSERT_TRUE(bed.Load("nct6775_isa"));
  bed.Set(kNct6775Device, "in0_input", "nan\n");
  reports_.clear();
  hwmon::WiredReadings readings(Start(), wiring);
  FieldReadings values;
  readings.Read(values);
  readings.Read(values);
  EXPECT_EQ(values[6], std::nullopt);
  EXPECT_EQ(reports_, std::vector<std::string>{
                          "in0_input of nct6775-isa-0290 reads nan, which is no value the sensor "
                          "can give; VID has no value until it can be read (said once)"});
}

// The same through the default wiring: the register keeps the value of the
// last good read, so the LM78 and LM75 drivers show what they showed; a fan
// divisor that is not 1, 2, 4 or 8 leaves the divisor as it was (256 must not
// pass for 8 and silently change the fan's speed).
TEST_F(HwmonRead, TheDefaultWiringKeepsTheRegisterOfTheLastGoodRead) {
  const struct {
    const char* device;
    const char* attribute;
    const char* text;
  } rows[] = {
      {kLm78Device, "in0_input", "5000\n"},       {kLm78Device, "in0_input", "nan\n"},
      {kLm78Device, "in0_input", "-16\n"},        {kLm78Device, "temp1_input", "200000\n"},
      {kLm78Device, "temp1_input", "1e400\n"},    {kLm78Device, "fan1_input", "-7\n"},
      {kLm78Device, "fan1_div", "256\n"},         {kLm78Device, "fan1_div", "3\n"},
      {kLm75CpuDevice, "temp1_input", "nan\n"},   {kLm75CpuDevice, "temp1_input", "150000\n"},
  };
  for (const auto& c : rows) {
    const std::string row = std::string(c.attribute) + "=" + c.text;
    HwmonTestbed bed;
    ASSERT_TRUE(bed.Load("lm78_isa"));
    ASSERT_TRUE(bed.Load("lm75_piix4"));
    reports_.clear();
    auto board = std::make_shared<hwmon::KernelBoard>(Start());
    testing_support::ScopedPortBus bus(board);
    Lm78Sensor lm78;
    lm78.SetPort(0x295);
    lm78.SetDivisors(0, 0, 0);
    Lm75Sensor cpu;
    cpu.Configure(0xE800, 0x49);
    const Lm78Reading before(lm78);
    const unsigned char divisor = lm78.GetDivisor(0);  // fan1_div 4: field 2
    cpu.ReadTemperature();
    bed.Set(c.device, c.attribute, c.text);
    for (int cycle = 0; cycle < 3; ++cycle) {
      lm78.SetDivisors(0, 0, 0);  // as start-up and "apply new settings" read 0x47
      const Lm78Reading r(lm78);
      cpu.ReadTemperature();
      EXPECT_DOUBLE_EQ(r.vid, before.vid) << row;
      EXPECT_DOUBLE_EQ(r.sys, before.sys) << row;
      EXPECT_EQ(r.fans[0], before.fans[0]) << row;
      EXPECT_EQ(lm78.GetDivisor(0), divisor) << row;
      EXPECT_DOUBLE_EQ(cpu.GetTemperature(0), 45.5) << row;
    }
    ASSERT_EQ(reports_.size(), 1u) << row;
    EXPECT_EQ(reports_[0].rfind(std::string(c.attribute) + " of ", 0), 0u) << reports_[0];
    EXPECT_NE(reports_[0].find("keeps its previous value (said once)"), std::string::npos)
        << reports_[0];
  }
}

TEST_F(HwmonRead, MissingChipsOfTheDefaultWiringAreNamedOnce) {
  ASSERT_TRUE(bed_.Load("lm78_isa"));
  // Building the board is enough to get the messages; no driver has read anything yet.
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
  // Each line is a case of its own: a chip that is not there, a feature found by its label, a
  // feature that the chip lacks, a temperature wired to a fan, and a valid feature on a second
  // chip. Two of the five can be read.
  ASSERT_TRUE(hwmon::ParseWiring("CPU = it87-isa-* temp1\n"
                                 "SYS = nct6775-isa-* SYSTIN\n"
                                 "+5V = nct6775-isa-* in12\n"
                                 "Fan1 = nct6775-isa-* \"SYSTIN\"\n"
                                 "PWR = k10temp-pci-* Tccd1\n",
                                 wiring, error))
      << error;
  // The empty configuration keeps the labels independent of the sensors.conf on the machine, so
  // names such as SYSTIN match anywhere.
  auto library = Start({SensorsConfig::kEmpty, ""});
  hwmon::WiredReadings readings(library, wiring);
  EXPECT_TRUE(readings.HasInputs());
  FieldReadings values;
  // Repeated reads must not repeat the messages, so the list below holds one for each broken line
  // and no more.
  for (int cycle = 0; cycle < 3; ++cycle) readings.Read(values);
  EXPECT_EQ(reports_,
            (std::vector<std::string>{
                "no chip matches it87-isa-* (CPU, line 1); libsensors found k10temp-pci-00c3, "
                "nct6775-isa-0290; CPU shows *",
                "nct6775-isa-0290 has no feature in12 (+5V, line 3); it has in0, in1, in2, in3, "
                "in4, in5, in6, in7, in8, fan1, fan2, fan3, temp1 (\"SYSTIN\"), temp2 "
                "(\"CPUTIN\"), temp3 (\"AUXTIN\"), temp7 (\"PECI Agent 0\"), cpu0_vid; +5V shows *",
                "temp1 of nct6775-isa-0290 is not a fan (Fan1, line 4); Fan1 shows *"}));
  // The fields stand in the order CPU, PWR, SYS, Fan1 and so on. Those not listed here are empty,
  // among them Fan1 and +5V, whose wiring failed.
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
  // Index 2 is SYS and index 6 is VID.
  EXPECT_EQ(values[2], 33.5);
  EXPECT_EQ(values[6], std::nullopt);  // never read: no value, not a zero

  bed_.MakeReadFail(kNct6775Device, "temp1_input");
  // A fresh object, so the 33.5 expected below can only come from the value that readings itself
  // remembers, not from what the caller passed in.
  FieldReadings again;
  readings.Read(again);
  // The second read would show a message that is given more than once.
  readings.Read(again);
  EXPECT_EQ(again[2], 33.5);
  EXPECT_EQ(again[6], std::nullopt);
  // The two wordings differ because in0 failed before it had ever been read, while temp1 had
  // delivered a value in the first read.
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
      // Start-up says the cause, and shows the next steps with the chips found.
      EXPECT_EQ(win::PortAccessProblem(),
                "hwmon: neither the LM78 nor an LM75 is published by the kernel: nothing to show");
      const win::PortAccessAdvice advice = win::GetPortAccessAdvice();
      EXPECT_FALSE(advice.driverInvolved);
      EXPECT_EQ(advice.text.rfind("The kernel publishes k10temp-pci-00c3.\n", 0), 0u) << advice.text;
      EXPECT_NE(advice.text.find("/hwmon/auto/k10temp.wiring."), std::string::npos) << advice.text;
      win::SetPortAccessProblem("");
    }
    win::SetPortBus(nullptr);
    win::UnregisterDevice(win::kQuengateDevice);
  }
}

}  // namespace
