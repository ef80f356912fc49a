// quentor --board hwmon[:WIRING] as whole processes on a sysfs faked with
// umockdev: the example board published as the kernel would gives the very
// line of direct simulated access; the monitor runs as an unprivileged user
// with no gate and no /dev/port; a wiring file for nct6775 with k10temp; no
// wired chip at all.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "net/lm_wire.h"
#include "tests/hwmon/hwmon_testbed.h"
#include "tests/net/udp_peer.h"
#include "tests/platform/temp_folder.h"
#include "tests/system/example_board.h"
#include "tests/system/monitor_test.h"
#include "tests/system/quentor_process.h"

namespace {

using testing_support::HwmonTestbed;
using testing_support::kLm75CpuDevice;
using testing_support::kLm78Device;
using testing_support::QuentorPath;
using testing_support::QuentorProcess;
using testing_support::ReadFile;
using testing_support::WriteFile;

// Runs the built monitor as a child process on fake sensor chips and compares its exit status,
// standard output and standard error with exact expected text. The chips and the profile are put
// in place before the process starts, because it looks for both as it comes up. A test then waits
// for the first measurement line, sends SIGTERM and waits for the exit before it compares the
// output, so nothing is still being written. Tests that need just that sequence go through
// RunOnce; those that also query the live process, over UDP or in /proc, drive it step by step.
constexpr const char kProfile[] = "[QUENTOR]\nVersion=1.50\nMonitorTimer=3600\n";
// Serves as both the user id and the group id, in chown as well as in setpriv.
constexpr unsigned kNobody = 65534;

class HwmonMonitor : public testing_support::MonitorTest {
 protected:
  void SetUp() override {
    // The base class goes first, since profile_ is used below.
    MonitorTest::SetUp();
    // A fatal failure in SetUp keeps the test body from running. Without the preload library the
    // monitor would look at the real machine's sysfs, and the results would depend on its chips.
    ASSERT_TRUE(HwmonTestbed::Faked()) << "not running under libumockdev-preload";
    WriteFile(profile_, kProfile);
  }
  // quentor --headless on the test's profile with the given board, one
  // measurement, then SIGTERM; its exit status.
  int RunOnce(const std::string& name, const std::string& board, std::string& out,
              std::string& err) {
    auto q = StartQuentor(name, {"--board", board});
    // The signal is sent only after a line has come. A monitor that gives up at the start prints
    // none and so keeps its own exit status, which the test without a wired chip expects to be 1.
    if (q->WaitForLines(1)) q->Signal(SIGTERM);
    const int status = q->Wait();
    out = q->Out();
    err = q->Err();
    return status;
  }
  // GoogleTest builds a new fixture object for each test, so chips loaded here do not carry over
  // to the next one.
  HwmonTestbed bed_;
};

TEST_F(HwmonMonitor, TheExampleBoardThroughTheKernelShowsTheLineOfDirectAccess) {
  ASSERT_TRUE(bed_.Load("lm78_isa"));
  ASSERT_TRUE(bed_.Load("lm75_piix4"));
  std::string simOut, simErr, hwmonOut, hwmonErr;
  ASSERT_EQ(RunOnce("sim", "sim:" + scenario_, simOut, simErr), 0) << simErr;
  ASSERT_EQ(RunOnce("hwmon", "hwmon", hwmonOut, hwmonErr), 0) << hwmonErr;
  // Pins the simulated run to the known line first; otherwise two runs that are wrong in the same
  // way would still agree below.
  EXPECT_EQ(simOut, std::string(testing_support::kExampleBoardLine) + "\n");
  EXPECT_EQ(hwmonOut, simOut);
  EXPECT_EQ(hwmonErr, "");
}

// Replaces the text of field LABEL in a headless line of the example board.
std::string WithField(const std::string& line, const std::string& label, const std::string& text) {
  // The added spaces let the first and last fields be found and ended like those in the middle.
  // The label has to occur in the line, as the search result is not checked.
  std::string spaced = " " + line + " ";
  // The 2 steps over the leading space and the equals sign. With "CPU=45.5 PWR=38.0" and CPU, the
  // match is at 0 and the value starts at 0 + 3 + 2 = 5; the next space is at 9, so the 4
  // characters "45.5" are replaced.
  const std::size_t value = spaced.find(" " + label + "=") + label.size() + 2;
  spaced.replace(value, spaced.find(' ', value) - value, text);
  return spaced.substr(1, spaced.size() - 2);
}

// A value that the kernel has never given as a number, or a feature that the
// chip does not publish, leaves its register at the chip's power-on value:
// that field alone shows no reading ("*") in the headless line, the history
// log and the status record, and raises no warning, even with a limit that
// any number would reach; every other field shows its value.
TEST_F(HwmonMonitor, AValueTheKernelNeverGaveShowsNoReadingInThatFieldAlone) {
  // The log line has neither labels nor fan speeds, so a fan row expects it unchanged.
  constexpr const char kHistory[] = "45.5 38.0 30.0 2.80 1.50 3.30 5.01 -4.99 12.00 -12.02";
  // Each row spoils one attribute and names its effect in every place where the field shows up.
  // The texts differ on purpose: "abc" and a bare newline cannot be read as a number, whereas
  // "nan" is read but refused as a value, which gives another message.
  const struct {
    const char* device;
    const char* attribute;
    const char* text;  // nullptr: the feature is not published
    const char* label;
    // A pointer to member, so that one check below can reach a different field of the status
    // record for each row.
    char (LMDATA::*record)[LM_FIELD_SIZE];
    const char* history;  // kHistory's text for the field, or nullptr (fans)
    const char* limit;
    const char* err;
  } rows[] = {
      {kLm78Device, "in0_input", "abc\n", "VID", &LMDATA::VID, "2.80", "",
       "quentor: hwmon: in0_input of lm78-isa-0290 cannot be read (Can't read); VID has no value "
       "until it can be read (said once)\n"},
      {kLm78Device, "in6_input", nullptr, "-5V", &LMDATA::M5V, "-4.99", "",
       "quentor: hwmon: lm78-isa-0290 has no in6 (-5V); it has in0, in1, in2, in3, in4, in5, "
       "fan1, fan2, fan3, temp1, cpu0_vid; those fields show *\n"},
      {kLm78Device, "temp1_input", "\n", "SYS", &LMDATA::SYS, "30.0", "WarnSYSTemp=0\n",
       "quentor: hwmon: temp1_input of lm78-isa-0290 cannot be read (Can't read); SYS has no "
       "value until it can be read (said once)\n"},
      {kLm78Device, "fan1_input", "nan\n", "Fan1", &LMDATA::Fan1, nullptr, "WarnFan1=1\n",
       "quentor: hwmon: fan1_input of lm78-isa-0290 reads nan, which is no value the sensor "
       "can give; Fan1 has no value until it can be read (said once)\n"},
      {kLm75CpuDevice, "temp1_input", "abc\n", "CPU", &LMDATA::CPU, "45.5", "WarnCPUTemp=0\n",
       "quentor: hwmon: temp1_input of lm75-i2c-0-49 cannot be read (Can't read); the LM75 at "
       "0x49 has no value until it can be read (said once)\n"},
  };
  for (const auto& c : rows) {
    const std::string row = std::string(c.attribute) + (c.text ? "=" + std::string(c.text) : " missing");
    // A new testbed for each row, with both chips loaded afresh, so the attribute spoiled by the
    // row before is whole again.
    HwmonTestbed bed;
    ASSERT_TRUE(bed.Load("lm78_isa"));
    ASSERT_TRUE(bed.Load("lm75_piix4"));
    if (c.text) {
      bed.Set(c.device, c.attribute, c.text);
    } else {
      bed.Remove(c.device, c.attribute);
    }
    // The pointer difference is the row's index, giving history0.log to history4.log. With a file
    // of its own, each row can expect exactly one logged line.
    const std::string history = folder_.File("history" + std::to_string(&c - rows) + ".log");
    // Writes the whole profile anew. The added keys fall into the [QUENTOR] section because
    // kProfile has no other and ends with a newline.
    WriteFile(profile_, std::string(kProfile) + "Network=1\nLogDateTime=0\nLogFile=" + history +
                            "\n" + c.limit);
    // Port 0 lets the system choose a free port, so the real number has to be asked for next.
    auto q = StartQuentor("unread", {"--board", "hwmon", "--udp-port", "0"});
    const std::uint16_t port = q->WaitForUdpPort();
    ASSERT_NE(port, 0) << row << "\n" << q->Err();
    // The first line shows that a measurement has been made before the status record is requested.
    ASSERT_TRUE(q->WaitForLines(1)) << row << "\n" << q->Err();
    UdpPeer client;
    std::optional<Datagram> record;
    // UDP does not promise delivery, so the request is repeated until a record arrives, at most
    // 200 times.
    for (int i = 0; i < 200 && !record; ++i) {
      client.SendTo(port, {1});
      record = client.Receive(50);
    }
    q->Signal(SIGTERM);
    EXPECT_EQ(q->Wait(), 0) << row;
    EXPECT_EQ(q->Out(), WithField(testing_support::kExampleBoardLine, c.label, "*") + "\n") << row;
    EXPECT_EQ(QuentorProcess::WithoutUdpPortLines(q->Err()), c.err) << row;
    std::string logged = kHistory;
    // The values replaced here each occur once in kHistory, so the first match is the right field:
    // "2.80" turns "30.0 2.80 1.50" into "30.0 * 1.50".
    if (c.history) logged.replace(logged.find(c.history), std::strlen(c.history), "*");
    EXPECT_EQ(ReadFile(history), logged + "\n") << row;
    ASSERT_TRUE(record) << row;
    // Has to hold before the copy below, which reads sizeof(LMDATA) bytes from the datagram.
    ASSERT_EQ(record->bytes.size(), sizeof(LMDATA)) << row;
    LMDATA d;
    std::memcpy(&d, record->bytes.data(), sizeof d);
    EXPECT_STREQ(d.*c.record, "*") << row;
    // No row touches VTT or Fan2, so their usual values show that the loss stayed within one
    // field.
    EXPECT_STREQ(d.VTT, "1.50") << row;
    EXPECT_STREQ(d.Fan2, "3013") << row;
  }
}

TEST_F(HwmonMonitor, RunsAsAnUnprivilegedUserWithoutGateOrPort) {
  ASSERT_TRUE(bed_.Load("lm78_isa"));
  ASSERT_TRUE(bed_.Load("lm75_piix4"));
  // The folder and the profile both change owner because the monitor writes its settings back to
  // the profile, which the last check looks for.
  ASSERT_EQ(::chown(folder_.Path().c_str(), kNobody, kNobody), 0);
  ASSERT_EQ(::chown(profile_.c_str(), kNobody, kNobody), 0);
  const std::string uid = std::to_string(kNobody);
  // setpriv replaces itself with the monitor, so q's process id and signals belong to the monitor
  // itself. Clearing the groups keeps it from inheriting access through a group of the test's
  // user.
  QuentorProcess q("/usr/bin/setpriv",
                   {"--reuid=" + uid, "--regid=" + uid, "--clear-groups", "--", QuentorPath(),
                    "--headless", "--board", "hwmon", "--profile", profile_},
                   ns_, folder_.File("nobody.out"), folder_.File("nobody.err"));
  ASSERT_TRUE(q.WaitForLines(1)) << q.Err();
  // Read before SIGTERM, as the /proc entry is gone once the process has been waited for.
  std::ifstream status("/proc/" + std::to_string(q.Pid()) + "/status");
  std::string line;
  // The empty loop stops with the Uid line still in line; if there were none, the comparison below
  // would fail.
  while (std::getline(status, line) && line.rfind("Uid:", 0) != 0) {
  }
  // The real, effective, saved and file system ids must all be the unprivileged one, so no way
  // back to the old user remains.
  EXPECT_EQ(line, "Uid:\t" + uid + "\t" + uid + "\t" + uid + "\t" + uid);
  q.Signal(SIGTERM);
  EXPECT_EQ(q.Wait(), 0);
  EXPECT_EQ(q.Out(), std::string(testing_support::kExampleBoardLine) + "\n");
  EXPECT_EQ(q.Err(), "");
  // kProfile does not contain this entry, so finding it means that the monitor wrote the file.
  EXPECT_NE(ReadFile(profile_).find("LibLM78=Ostrel LM78 library 1.3 Tarnwick"), std::string::npos)
      << "the settings were saved by the unprivileged monitor";
}

TEST_F(HwmonMonitor, AWiringFileShowsACurrentBoardsRailsAndTemperaturesAsTheyAre) {
  ASSERT_TRUE(bed_.Load("nct6775_isa"));
  ASSERT_TRUE(bed_.Load("k10temp_pci"));
  // The shipped wiring with the shipped sensors.conf snippet in place of the
  // system's (whose labels would depend on the machine).
  const std::string examples = std::string(QUENTOR_SOURCE_DIR) + "/hwmon/examples/";
  const std::string wiring = folder_.File("board.wiring");
  WriteFile(wiring, "sensors-conf = " + examples + "nct6775-k10temp.conf\n" +
                        ReadFile(examples + "nct6775-k10temp.wiring"));
  std::string out, err;
  ASSERT_EQ(RunOnce("wired", "hwmon:" + wiring, out, err), 0) << err;
  // Tctl 45.875 -> 45.9; in1 1.008 V x 12 -> 12.10; in4 1.004 V x 5 -> 5.02;
  // Vcore 1.208 -> 1.21; no -5V or -12V rail: *.
  EXPECT_EQ(out,
            "CPU=45.9 PWR=39.0 SYS=33.5 Fan1=1054 Fan2=870 Fan3=0 VID=1.21 VTT=1.06 3.3V=3.34 "
            "+5V=5.02 -5V=* +12V=12.10 -12V=*\n");
  // Rails left without a reading here bring no message, unlike the missing in6 in the table test
  // above, which is reported.
  EXPECT_EQ(err, "");
}

TEST_F(HwmonMonitor, WithoutAnyWiredChipTheProbeFailsAndSaysWhy) {
  // An unrelated chip is loaded so that the messages have something to list as found.
  ASSERT_TRUE(bed_.Load("k10temp_pci"));
  std::string out, err;
  EXPECT_EQ(RunOnce("none", "hwmon", out, err), 1);
  EXPECT_EQ(out, "");
  EXPECT_EQ(err,
            "quentor: hwmon: no chip matches lm78-* (the LM78: VID, VTT, 3.3V, +5V, +12V, -12V, "
            "-5V, SYS and the fans); libsensors found k10temp-pci-00c3; those fields show what "
            "an absent chip reads\n"
            "quentor: hwmon: no chip matches lm75-*-49 (LM75 #0, the CPU temperature at SMBus "
            "address 0x49); libsensors found k10temp-pci-00c3\n"
            "quentor: hwmon: no chip matches lm75-*-48 (LM75 #1, the PWR temperature at SMBus "
            "address 0x48); libsensors found k10temp-pci-00c3\n"
            "quentor: hwmon: neither the LM78 nor an LM75 is published by the kernel: nothing "
            "to show\n"
            "[インフォメーション情報] The kernel publishes k10temp-pci-00c3. / quentor --board "
            "auto wires them by the chip family files that know them: " +
                std::string(QUENTOR_BUILD_DIR) +
                "/share/quentor/hwmon/auto/k10temp.wiring. / quentor --board auto --print-wiring "
                "> FILE saves that wiring as a file to edit and read with quentor --board "
                "hwmon:FILE. / To try the program without hardware: quentor --board sim (the "
                "example board) or quentor --board sim:FILE.\n");
}

TEST_F(HwmonMonitor, ABrokenOrMissingWiringFileEndsTheProgramWithWhatIsWrong) {
  const std::string wiring = folder_.File("bad.wiring");
  // The bad field stands on the second line, after a valid one, so the expected ":2:" also checks
  // the line count.
  WriteFile(wiring, "SYS = nct6775-isa-* SYSTIN\nFAN4 = nct6775-isa-* fan4\n");
  // This file exists, so the refusal must come from what it is and not from a failed read.
  const std::string family =
      std::string(QUENTOR_SOURCE_DIR) + "/hwmon/examples/auto/k10temp.wiring";
  const struct {
    std::string board;
    std::string err;
  } cases[] = {
      {"hwmon:" + wiring, "quentor: " + wiring +
                              ":2: \"FAN4\" is not a field (CPU PWR SYS Fan1 Fan2 Fan3 VID VTT "
                              "3.3V +5V -5V +12V -12V)\n"},
      {"hwmon:" + folder_.File("absent.wiring"),
       "quentor: " + folder_.File("absent.wiring") + ": cannot read the wiring file\n"},
      {"hwmon:", "quentor: hwmon: needs the name of a wiring file (hwmon:FILE)\n"},
      {"hwmon:" + family, "quentor: " + family +
                              " is a chip family file of --board auto, not a wiring file; "
                              "quentor --board auto --print-wiring > FILE writes the wiring it "
                              "gives\n"},
  };
  for (const auto& c : cases) {
    // No line is awaited and no signal sent: the program has to end by itself with status 1.
    auto q = StartQuentor("bad", {"--board", c.board});
    EXPECT_EQ(q->Wait(), 1) << c.board;
    EXPECT_EQ(q->Out(), "") << c.board;
    EXPECT_EQ(q->Err(), c.err) << c.board;
  }
}

}  // namespace
