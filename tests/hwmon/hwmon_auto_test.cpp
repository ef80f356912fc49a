// quentor --board auto as whole processes on machines faked with umockdev,
// as an unprivileged user without a gate or /dev/port: seven kinds of machine
// give the line a person would call right, with the road named once; the
// LM78 board through the kernel and through the gate gives today's line;
// --print-wiring, saved and passed back with --board hwmon:FILE, gives the
// same line; the system's sensors.conf (here a folder of the test's own)
// labels and scales the inputs, and its labels place a super-I/O's fans and
// temperatures.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/gate/gate_test.h"
#include "tests/hwmon/hwmon_testbed.h"
#include "tests/system/example_board.h"

namespace {

using testing_support::HwmonTestbed;
using testing_support::QuentorPath;
using testing_support::QuentorProcess;
using testing_support::ReadFile;
using testing_support::RunAs;
using testing_support::WriteFile;

constexpr const char kRoad[] = "quentor: --board auto: ";

std::size_t Count(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

struct Outcome {
  int status = -1;
  std::string out;
  std::string err;
};

class AutoBoard : public testing_support::GateTest {
 protected:
  void SetUp() override {
    GateTest::SetUp();
    if (IsSkipped()) return;
    ASSERT_TRUE(HwmonTestbed::Faked()) << "not running under libumockdev-preload";
    etc_ = folder_.File("etc");
    ASSERT_EQ(::mkdir(etc_.c_str(), 0755), 0);
    ASSERT_EQ(::mkdir((etc_ + "/sensors.d").c_str(), 0755), 0);
  }

  // quentor as nobody (with the gate's group when member), no gate unless
  // one runs at socket_, the test's sensors configuration; one measurement.
  Outcome Quentor(const std::string& name, std::vector<std::string> args, bool member = false,
                  bool measure = true,
                  const std::string& profileText = testing_support::kOneCycleProfile) {
    const std::string home = folder_.File(name);
    ::mkdir(home.c_str(), 0700);
    const std::string profile = home + "/QUENTOR.INI";
    WriteFile(profile, profileText);
    EXPECT_EQ(::chown(home.c_str(), kNobody, kNobody), 0);
    EXPECT_EQ(::chown(profile.c_str(), kNobody, kNobody), 0);
    args.insert(args.begin(), {"--headless", "--profile", profile});
    QuentorProcess q(QuentorPath(), args, ns_ + "-" + name, home + ".out", home + ".err",
                     member ? Member(kNobody) : Outsider(kNobody),
                     {"QUENTOR_GATE=" + socket_, "QUENTOR_SENSORS_ETC=" + etc_, "HOME=" + home});
    if (measure && q.WaitForLines(1)) q.Signal(SIGTERM);
    Outcome run;
    run.status = q.Wait();
    run.out = q.Out();
    run.err = q.Err();
    return run;
  }

  HwmonTestbed bed_;
  std::string etc_;
};

constexpr const char kNoFields[] = " VID=* VTT=* 3.3V=* +5V=* -5V=* +12V=* -12V=*\n";

TEST_F(AutoBoard, EachKindOfMachineShowsWhatItsChipsHonestlyCarry) {
  const struct {
    const char* kind;
    std::vector<std::string> fixtures;
    std::string line;
    const char* road;  // a part of the one road line
  } machines[] = {
      {"AMD desktop",
       {"nct6798_isa", "k10temp_pci"},
       std::string("CPU=45.9 PWR=39.0 SYS=33.5 Fan1=870 Fan2=1054 Fan3=0") + kNoFields,
       "no LM78 (the kernel's nct6775 driver holds ports 0x295/0x296); the kernel publishes "
       "k10temp-pci-00c3, nct6798-isa-0290: reading them with the automatic wiring"},
      {"Intel desktop",
       {"nct6796_isa", "coretemp_isa"},
       std::string("CPU=52.0 PWR=39.0 SYS=31.0 Fan1=870 Fan2=1230 Fan3=0") + kNoFields,
       "no LM78 (the kernel's nct6775 driver holds ports 0x295/0x296); the kernel publishes "
       "nct6796-isa-0290, coretemp-isa-0000: reading them with the automatic wiring"},
      {"Intel laptop",
       {"coretemp_isa", "thinkpad_isa", "acpitz_acpi"},
       std::string("CPU=52.0 PWR=* SYS=48.0 Fan1=0 Fan2=* Fan3=*") + kNoFields,
       "no LM78 (no gate at "},
      {"AMD laptop",
       {"k10temp_pci", "amdgpu_pci", "nvme_pci"},
       std::string("CPU=45.9 PWR=* SYS=* Fan1=* Fan2=* Fan3=*") + kNoFields,
       "; the kernel publishes k10temp-pci-00c3: reading them with the automatic wiring"},
      {"LM75 board whose LM78 the kernel does not publish",
       {"lm75_piix4"},
       std::string("CPU=45.5 PWR=38.0 SYS=* Fan1=* Fan2=* Fan3=*") + kNoFields,
       "the kernel publishes no LM78 but LM75 sensors (lm75-i2c-0-49, lm75-i2c-0-48): reading "
       "them with the default wiring, as --board hwmon does"},
      {"ARM board",
       {"cpu_thermal_virtual"},
       std::string("CPU=47.2 PWR=* SYS=* Fan1=* Fan2=* Fan3=*") + kNoFields,
       "the kernel publishes cpu_thermal-virtual-0: reading them with the automatic wiring"},
  };
  for (const auto& m : machines) {
    HwmonTestbed bed;
    for (const std::string& f : m.fixtures) ASSERT_TRUE(bed.Load(f)) << f;
    const Outcome run = Quentor("machine", {});
    EXPECT_EQ(run.status, 0) << m.kind << "\n" << run.err;
    EXPECT_EQ(run.out, m.line) << m.kind;
    EXPECT_EQ(Count(run.err, kRoad), 1u) << m.kind << "\n" << run.err;
    EXPECT_NE(run.err.find(m.road), std::string::npos) << m.kind << "\n" << run.err;
  }
}

TEST_F(AutoBoard, AVirtualMachineWithNothingEndsWithTheNextSteps) {
  const Outcome run = Quentor("vm", {}, false, false);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(Count(run.err, kRoad), 1u) << run.err;
  EXPECT_NE(run.err.find(std::string(kRoad) + "no sensor chip to read"), std::string::npos)
      << run.err;
  for (const char* step : {"sudo queninst -i", "sudo usermod -aG quentor $USER",
                           "sudo sensors-detect", "sudo modprobe", "quentor --board sim"}) {
    EXPECT_NE(run.err.find(step), std::string::npos) << step << "\n" << run.err;
  }
  EXPECT_EQ(run.err.find("補助デバイスドライバ"), std::string::npos)
      << "no driver is involved on this road\n"
      << run.err;
}

// A chip that a family file knows but whose features it places on no field
// (a ThinkPad whose fan the kernel does not publish): --print-wiring has
// nothing to print, so the next step is a wiring file of the user's own,
// and the family file is named as what found nothing, not as one to use.
TEST_F(AutoBoard, ChipsThatTheFamilyFilesPlaceNowhereEndWithAWiringFileOfOnesOwn) {
  ASSERT_TRUE(bed_.Load("thinkpad_isa"));
  bed_.Remove("/sys/devices/platform/thinkpad_hwmon/hwmon/hwmon6", "fan1_input");
  const Outcome run = Quentor("unplaced", {}, false, false);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "");
  for (const char* part :
       {"quentor: --board auto: no sensor chip to read: the wiring files place no field of "
        "thinkpad-isa-0000; ",
        "The kernel publishes thinkpad-isa-0000. / The chip family files that know them place "
        "none of their features on a field: ",
        "/share/quentor/hwmon/auto/thinkpad.wiring. / Write a wiring file that maps their "
        "features onto the fields and start quentor --board hwmon:FILE. / To try the program"}) {
    EXPECT_NE(run.err.find(part), std::string::npos) << part << "\n" << run.err;
  }
  EXPECT_EQ(run.err.find("--print-wiring"), std::string::npos) << run.err;
  const Outcome printed = Quentor("unplaced-print", {"--print-wiring"}, false, false);
  EXPECT_EQ(printed.status, 1);
  EXPECT_EQ(printed.out, "");
}

TEST_F(AutoBoard, TheSystemsSensorsConfigurationLabelsAndScalesTheRails) {
  ASSERT_TRUE(bed_.Load("nct6798_isa"));
  ASSERT_TRUE(bed_.Load("k10temp_pci"));
  std::string conf =
      ReadFile(std::string(QUENTOR_SOURCE_DIR) + "/hwmon/examples/nct6775-k10temp.conf");
  conf.replace(conf.find("nct6775-*"), 9, "nct6798-*");
  WriteFile(etc_ + "/sensors.d/board.conf", conf);
  const Outcome run = Quentor("labelled", {});
  EXPECT_EQ(run.status, 0) << run.err;
  // in0 1.208 V "Vcore"; in6 1.056 "VTT"; in3 3.336 "+3.3V"; in4 1.004 x 5;
  // in1 1.008 x 12. No -5V or -12V rail on a current board.
  EXPECT_EQ(run.out,
            "CPU=45.9 PWR=39.0 SYS=33.5 Fan1=870 Fan2=1054 Fan3=0 VID=1.21 VTT=1.06 3.3V=3.34 "
            "+5V=5.02 -5V=* +12V=12.10 -12V=*\n");
}

// The super-I/O families place a field by the user's label before the
// driver's pin label or the input order: here the CPU fan is fan2, the case
// fan fan1, and the board's sensor no longer reads "SYSTIN". The same
// chip is published under each family's name (the driver's pin labels,
// which it87 and f71882fg do not give, are replaced by the user's).
TEST_F(AutoBoard, TheUsersOwnLabelsPlaceTheFansAndTemperaturesOfASuperIO) {
  const std::string device = "/sys/devices/platform/nct6775.656/hwmon/hwmon2";
  const struct {
    const char* name;  // the hwmon name the driver gives the chip
    const char* file;  // the family file that knows it
  } chips[] = {{"nct6798", "nct6775.wiring"},
               {"w83627ehf", "w83627ehf.wiring"},
               {"it8688", "it87.wiring"},
               {"f71882fg", "f71882fg.wiring"}};
  for (const auto& c : chips) {
    HwmonTestbed bed;
    ASSERT_TRUE(bed.Load("nct6798_isa"));
    bed.Set(device, "name", std::string(c.name) + "\n");
    bed.Set(device, "temp3_input", "41000\n");
    bed.Set(device, "fan3_input", "600\n");
    WriteFile(etc_ + "/sensors.d/board.conf", std::string("chip \"") + c.name +
                                                   "-*\"\n"
                                                   "    label fan2 \"CPU Fan\"\n"
                                                   "    label fan1 \"Chassis Fan\"\n"
                                                   "    label temp1 \"Motherboard\"\n"
                                                   "    label temp2 \"VRM\"\n"
                                                   "    label temp3 \"CPU Temp\"\n");
    const Outcome run = Quentor("relabelled", {});
    EXPECT_EQ(run.status, 0) << c.name << "\n" << run.err;
    // temp3 41.0 "CPU Temp", temp2 39.0 "VRM", temp1 33.5 "Motherboard";
    // fan2 1054 "CPU Fan", fan1 870 "Chassis Fan", fan3 600 by input order.
    EXPECT_EQ(run.out, std::string("CPU=41.0 PWR=39.0 SYS=33.5 Fan1=1054 Fan2=870 Fan3=600") +
                           kNoFields)
        << c.name;
    const Outcome printed = Quentor("relabelled-print", {"--print-wiring"}, false, false);
    EXPECT_EQ(printed.status, 0) << c.name << "\n" << printed.err;
    const std::string chip = std::string(c.name) + "-isa-0290 ";
    const std::string why = std::string(": labelled in sensors.conf (") + c.file + ")";
    const struct {
      std::string wiring;
      std::string comment;
    } lines[] = {{"Fan1 = " + chip + "fan2 ", "# \"CPU Fan\"" + why},
                 {"Fan2 = " + chip + "fan1 ", "# \"Chassis Fan\"" + why},
                 {"SYS  = " + chip + "temp1 ", "# \"Motherboard\"" + why}};
    for (const auto& line : lines) {
      const std::size_t at = printed.out.find("\n" + line.wiring);
      ASSERT_NE(at, std::string::npos) << line.wiring << "\n" << printed.out;
      const std::string text = printed.out.substr(at + 1, printed.out.find('\n', at + 1) - at - 1);
      EXPECT_NE(text.find(line.comment), std::string::npos) << text;
    }
  }
}

TEST_F(AutoBoard, ThePrintedWiringPassedBackGivesTheSameLine) {
  ASSERT_TRUE(bed_.Load("coretemp_isa"));
  ASSERT_TRUE(bed_.Load("thinkpad_isa"));
  ASSERT_TRUE(bed_.Load("acpitz_acpi"));
  const Outcome automatic = Quentor("auto", {});
  ASSERT_EQ(automatic.status, 0) << automatic.err;
  const Outcome printed = Quentor("print", {"--print-wiring"}, false, false);
  ASSERT_EQ(printed.status, 0) << printed.err;
  EXPECT_NE(printed.out.find("CPU  = coretemp-isa-0000 temp1"), std::string::npos) << printed.out;
  EXPECT_NE(printed.out.find("# \"Package id 0\": "), std::string::npos) << printed.out;
  EXPECT_NE(printed.out.find("# PWR: "), std::string::npos) << printed.out;
  const std::string wiring = folder_.File("saved.wiring");
  WriteFile(wiring, printed.out);
  ASSERT_EQ(::chmod(wiring.c_str(), 0644), 0);
  const Outcome saved = Quentor("saved", {"--board", "hwmon:" + wiring});
  EXPECT_EQ(saved.status, 0) << saved.err;
  EXPECT_EQ(saved.out, automatic.out);
  EXPECT_EQ(saved.err, "");
}

TEST_F(AutoBoard, TheLM78ThroughTheKernelGivesTodaysLine) {
  ASSERT_TRUE(bed_.Load("lm78_isa"));
  ASSERT_TRUE(bed_.Load("lm75_piix4"));
  const Outcome run = Quentor("kernel", {});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, std::string(testing_support::kExampleBoardLine) + "\n");
  EXPECT_EQ(run.err, std::string(kRoad) +
                         "the kernel publishes the LM78 (lm78-isa-0290): reading it with the "
                         "default wiring, as --board hwmon does\n");
  const Outcome printed = Quentor("print", {"--print-wiring"}, false, false);
  EXPECT_EQ(printed.status, 1);
  EXPECT_EQ(printed.out, "");
}

TEST_F(AutoBoard, TheLM78ThroughTheGateGivesTodaysLine) {
  ASSERT_TRUE(StartGate()) << GateLog();
  const Outcome run = Quentor("gate", {}, true);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, std::string(testing_support::kExampleBoardLine) + "\n");
  EXPECT_EQ(run.err, std::string(kRoad) +
                         "an LM78 answers at ports 0x295/0x296 through the gate at " + socket_ +
                         ": reading it as --board hw does\n");
}

TEST_F(AutoBoard, AGateWhereNoLM78AnswersIsPassedForTheKernelsChips) {
  sim::Board::Remove(scenario_);
  WriteFile(scenario_, "[LM78]\nPORT=0x2a5\n");
  ASSERT_TRUE(StartGate()) << GateLog();
  ASSERT_TRUE(bed_.Load("k10temp_pci"));
  const Outcome run = Quentor("empty", {}, true);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, std::string("CPU=45.9 PWR=* SYS=* Fan1=* Fan2=* Fan3=*") + kNoFields);
  EXPECT_NE(run.err.find("no LM78 (no LM78 answers at ports 0x295/0x296)"), std::string::npos)
      << run.err;
}

// The LM78 is looked for where the profile says, but never among the PC's
// own devices below 0x100: a stray PortLM78 would have the probe write an
// index into a system register.
TEST_F(AutoBoard, APortLM78AmongTheSystemPortsIsNotProbed) {
  ASSERT_TRUE(StartGate()) << GateLog();
  ASSERT_TRUE(bed_.Load("k10temp_pci"));
  const Outcome low = Quentor("low", {}, true, true,
                              std::string(testing_support::kOneCycleProfile) + "PortLM78=0x10\n");
  EXPECT_EQ(low.status, 0) << low.err;
  EXPECT_EQ(low.out, std::string("CPU=45.9 PWR=* SYS=* Fan1=* Fan2=* Fan3=*") + kNoFields);
  EXPECT_NE(low.err.find("no LM78 (PortLM78 0x10/0x11 lies among the PC's system ports; it is "
                         "not probed)"),
            std::string::npos)
      << low.err;
}

}  // namespace
