// The shared board: one board per scenario file for every attachment, port
// decoding, quensim-style changes (all or nothing), reset, and the --board
// choice with its $QUENGATE device.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <cstdlib>
#include <sys/stat.h>

#include <string>

#include "platform/ports/device_namespace.h"
#include "platform/ports/dev_port_bus.h"
#include "platform/ports/gate_protocol.h"
#include "sim/board.h"
#include "sim/install_board.h"
#include "tests/platform/scoped_port_bus.h"
#include "tests/platform/temp_folder.h"
#include "tests/sim/scenario_board.h"

namespace {

using testing_support::ScenarioBoard;
using testing_support::ScopedPortBus;

// Walks the key/value list that Get() returns and gives the first match. A missing key yields a
// text that no expected value equals, so the comparison fails readably instead of crashing.
std::string Value(sim::Board& b, const std::string& key) {
  for (const auto& [k, v] : b.Get()) {
    if (k == key) return v;
  }
  return "<absent>";
}

bool GateOpens() {
  return win::CreateFileA(win::kQuengatePath, win::GENERIC_READ, 0, nullptr, win::OPEN_EXISTING,
                          win::FILE_ATTRIBUTE_NORMAL, nullptr) != nullptr;
}

TEST(Board, AttachmentsOfOneScenarioShareOneBoard) {
  ScenarioBoard scenario;
  auto a = scenario.Open();
  auto b = scenario.Open();
  ASSERT_NE(a, nullptr) << scenario.Error();
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(a->SegmentName(), b->SegmentName());
  a->WriteByte(0x295, 0x27);
  // Index register 0x27 of the LM78 is its temperature, and the scenario says TEMP=30.
  EXPECT_EQ(b->ReadByte(0x296), 30);  // the index written through a, read through b
  std::string error;
  ASSERT_TRUE(a->Set({"LM78.TEMP=99"}, error)) << error;
  EXPECT_EQ(Value(*b, "LM78.TEMP"), "99");
  // The counters belong to the board, not to an attachment: b reports the write made through a.
  // Set and Get leave them alone, so one write and one read are all there is.
  EXPECT_EQ(b->Stats().portWrites, 1u);
  EXPECT_EQ(b->Stats().portReads, 1u);

  ScenarioBoard other(testing_support::kTestScenario, "other.ini");
  auto c = other.Open();
  ASSERT_NE(c, nullptr);
  EXPECT_NE(c->SegmentName(), a->SegmentName());
  // Same text, different path: the 99 set through a does not show here.
  EXPECT_EQ(Value(*c, "LM78.TEMP"), "30");
}

TEST(Board, TheStateOutlivesItsUsersUntilRemoved) {
  ScenarioBoard scenario;
  std::string error;
  {
    // The inner block drops the last attachment, so the next Open() finds a board that nobody
    // holds.
    auto a = scenario.Open();
    ASSERT_TRUE(a->Set({"LM78.FAN2=255"}, error));
  }
  {
    auto again = scenario.Open();
    EXPECT_EQ(Value(*again, "LM78.FAN2"), "255");  // a later program sees the change
  }
  EXPECT_TRUE(sim::Board::Remove(scenario.Path()));
  // The second call has nothing left to remove and says so. The Open() below then builds the board
  // from the file again, with FAN2=112 instead of 255.
  EXPECT_FALSE(sim::Board::Remove(scenario.Path()));
  EXPECT_EQ(Value(*scenario.Open(), "LM78.FAN2"), "112");
}

TEST(Board, UndecodedPortsFloatHigh) {
  ScenarioBoard scenario;
  auto b = scenario.Open();
  // The neighbours of both decoded ranges: the LM78 pair is 0x295 and 0x296, the SMBus host takes
  // 0xE800 to 0xE807. 0x0080 lies far from either.
  for (unsigned short port : {0x294, 0x297, 0xE7FF, 0xE808, 0x0080}) {
    EXPECT_EQ(b->ReadByte(port), 0xFF) << port;
    b->WriteByte(port, 0x00);
  }
  std::string error;
  // PORT is the index port and the data port follows it, so 0x290 moves the pair to 0x290 and
  // 0x291.
  ASSERT_TRUE(b->Set({"LM78.PORT=0x290"}, error));
  EXPECT_EQ(b->ReadByte(0x296), 0xFF);  // moved away
  b->WriteByte(0x290, 0x27);
  EXPECT_EQ(b->ReadByte(0x291), 30);
}

TEST(Board, SetChangesAllOrNothing) {
  ScenarioBoard scenario;
  auto b = scenario.Open();
  const auto before = b->Get();
  std::string error;
  // The bad entry stands last on purpose: 256 does not fit a byte, but the two before it are
  // valid. Applying entries as they are parsed would leave IN0=1 behind.
  EXPECT_FALSE(b->Set({"LM78.IN0=1", "LM75:0x49.TEMP=61.5", "LM78.FAN2=256"}, error));
  EXPECT_NE(error.find("LM78.FAN2=256"), std::string::npos) << error;
  EXPECT_EQ(b->Get(), before);
  // The same list with 255 passes, so the 256 was the one reason for the refusal.
  EXPECT_TRUE(b->Set({"LM78.IN0=1", "LM75:0x49.TEMP=61.5", "LM78.FAN2=255"}, error)) << error;
  EXPECT_EQ(Value(*b, "LM78.IN0"), "1");
  EXPECT_EQ(Value(*b, "LM75:0x49.TEMP"), "61.5");
}

TEST(Board, ResetReloadsTheFile) {
  ScenarioBoard scenario;
  auto b = scenario.Open();
  std::string error;
  ASSERT_TRUE(b->Set({"LM78.IN0=1", "LM75:0x48.PRESENT=0"}, error));
  // Makes the read counter non-zero, so that the 0 expected after the reset proves something.
  b->ReadByte(0x296);
  testing_support::WriteFile(scenario.Path(), std::string(testing_support::kTestScenario) +
                                                  "[LM75:0x4C]\nTEMP=20\n");
  ASSERT_TRUE(b->Reset(error)) << error;
  EXPECT_EQ(Value(*b, "LM78.IN0"), "175");
  // The slave switched off above is back with its value from the file. Temperatures print with one
  // decimal, which is why TEMP=20 reads back as 20.0.
  EXPECT_EQ(Value(*b, "LM75:0x48.TEMP"), "38.0");
  EXPECT_EQ(Value(*b, "LM75:0x4C.TEMP"), "20.0");
  EXPECT_EQ(Value(*b, "STATS.PORT_READS"), "0");

  // 300 is too large for a byte. This file also lacks the slave at 0x4C, so finding that slave
  // afterwards shows that the old state was kept whole.
  testing_support::WriteFile(scenario.Path(), "[LM78]\nIN0=300\n");
  EXPECT_FALSE(b->Reset(error));
  EXPECT_EQ(Value(*b, "LM75:0x4C.TEMP"), "20.0");  // a broken file changes nothing
}

TEST(Board, ABadScenarioCreatesNoBoard) {
  ScenarioBoard scenario("[LM78]\nIN9=1\n");
  EXPECT_EQ(scenario.Open(), nullptr);
  EXPECT_NE(scenario.Error().find("unknown key IN9"), std::string::npos) << scenario.Error();
  // The segment name starts with a slash, as POSIX shared memory names do, so it can be appended
  // to the folder directly.
  EXPECT_FALSE(testing_support::Exists("/dev/shm" + sim::BoardSegmentName(scenario.Path())));
  std::string error;
  EXPECT_EQ(sim::Board::Open(scenario.Folder().File("absent.ini"), error), nullptr);
}

TEST(Board, SegmentIsPrivate) {
  ScenarioBoard scenario;
  auto b = scenario.Open();
  struct stat st {};
  ASSERT_EQ(stat(("/dev/shm" + b->SegmentName()).c_str(), &st), 0);
  // The mask drops the file type bits; what remains is read and write for the owner alone.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST(InstallBoard, SimulatedBoardWithItsDriverSwitch) {
  ScenarioBoard scenario;
  ScopedPortBus keep(nullptr);
  std::string error;
  ASSERT_TRUE(sim::InstallBoard("sim:" + scenario.Path(), error)) << error;
  // These calls name no board: they go through the process-wide bus that InstallBoard has just
  // set.
  win::WritePortByte(0x295, 0x27);
  EXPECT_EQ(win::ReadPortByte(0x296), 30);
  EXPECT_TRUE(GateOpens());
  ASSERT_TRUE(scenario.Open()->Set({"DRIVER.PRESENT=0"}, error));  // as quensim would
  // The change came through a second attachment after the installation, so the device has to look
  // at the shared state when it is opened.
  EXPECT_FALSE(GateOpens());
  win::UnregisterDevice(win::kQuengateDevice);
}

TEST(InstallBoard, ScenarioWithoutDriver) {
  // The text now has two [DRIVER] sections, first PRESENT=1 and then PRESENT=0; the later value
  // counts.
  ScenarioBoard scenario(std::string(testing_support::kTestScenario) + "[DRIVER]\nPRESENT=0\n");
  ScopedPortBus keep(nullptr);
  std::string error;
  ASSERT_TRUE(sim::InstallBoard("sim:" + scenario.Path(), error)) << error;
  win::DWORD code = 0;
  EXPECT_EQ(win::CreateFileA(win::kQuengatePath, win::GENERIC_READ, 0, nullptr, win::OPEN_EXISTING,
                             win::FILE_ATTRIBUTE_NORMAL, nullptr, &code),
            nullptr);
  // Installing succeeds without the driver. Its absence shows at the open, as the error for a
  // missing file.
  EXPECT_EQ(code, win::ERROR_FILE_NOT_FOUND);
  win::UnregisterDevice(win::kQuengateDevice);
}

// "hw" without a gate is /dev/port, never the simulated board. The gate is
// looked for at a socket of the test's own, where nothing answers: a gate
// that serves the machine's default socket must not change the outcome.
TEST(InstallBoard, HardwareHasNoFallback) {
  testing_support::TempFolder folder;
  const char* before = std::getenv(gate::kSocketVariable);
  // Copied before setenv, which may invalidate the pointer from getenv. Later that pointer is
  // compared with null but not read.
  const std::string previous = before != nullptr ? before : "";
  ::setenv(gate::kSocketVariable, folder.File("gate.sock").c_str(), 1);
  ScopedPortBus keep(nullptr);
  std::string error;
  ASSERT_TRUE(sim::InstallBoard("hw", error));
  EXPECT_NE(std::dynamic_pointer_cast<win::DevPortBus>(win::GetPortBus()), nullptr);
  // Whether /dev/port can be used depends on the machine and the user's rights, so the test
  // demands agreement with the probe, not a fixed result.
  EXPECT_EQ(GateOpens(), win::ProbeDevPort() == win::ERROR_SUCCESS);
  win::UnregisterDevice(win::kQuengateDevice);
  // A variable that was unset is unset again; an empty value would be a different state.
  if (before != nullptr) {
    ::setenv(gate::kSocketVariable, previous.c_str(), 1);
  } else {
    ::unsetenv(gate::kSocketVariable);
  }
}

TEST(InstallBoard, BadSpecsInstallNothing) {
  ScenarioBoard broken("[LM78]\nTEMP=300\n");
  struct NullBus : win::PortBus {
    unsigned char ReadByte(unsigned short) override { return 0; }
    void WriteByte(unsigned short, unsigned char) override {}
  };
  // A recognisable bus to start from: finding this same pointer afterwards proves that a failed
  // choice replaced nothing.
  auto marker = std::make_shared<NullBus>();
  ScopedPortBus keep(marker);
  // In order: empty, wrong case, no path after the colon, a longer word that begins with sim, a
  // missing file, and a file with a value out of range.
  const std::string choices[] = {"", "HW", "sim:", "simulated", "sim:" + broken.Folder().File("no.ini"),
                               "sim:" + broken.Path()};
  for (const std::string& choice : choices) {
    // Fresh in each round, so a message left by the previous choice cannot satisfy the check.
    std::string error;
    EXPECT_FALSE(sim::InstallBoard(choice, error)) << choice;
    EXPECT_FALSE(error.empty()) << choice;
    EXPECT_EQ(win::GetPortBus(), marker) << choice;
  }
}

TEST(InstallBoard, BareSimNamesTheDefaultScenario) {
  ::unsetenv("QUENSIM_SCENARIO");
  // Found from this program's own folder (build/tests), where the build keeps
  // a copy of the example: no path of the build machine is compiled in.
  const std::string example = sim::DefaultScenarioPath();
  // Compared as text, so the ".." must stay in the path unresolved.
  EXPECT_EQ(example, std::string(QUENTOR_BUILD_DIR) + "/tests/../share/quentor/example.ini");
  EXPECT_EQ(testing_support::ReadFile(example),
            testing_support::ReadFile(QUENTOR_SOURCE_DIR "/sim/scenarios/example.ini"));
  ScenarioBoard scenario;
  ::setenv("QUENSIM_SCENARIO", scenario.Path().c_str(), 1);
  ScopedPortBus keep(nullptr);
  std::string error;
  ASSERT_TRUE(sim::InstallBoard("sim", error)) << error;
  auto board = std::dynamic_pointer_cast<sim::Board>(win::GetPortBus());
  ASSERT_NE(board, nullptr);
  // The segment name derives from the scenario's path, so equal names show that the variable's
  // file was used and not the example.
  EXPECT_EQ(board->SegmentName(), sim::BoardSegmentName(scenario.Path()));
  ::unsetenv("QUENSIM_SCENARIO");
  win::UnregisterDevice(win::kQuengateDevice);
}

}  // namespace
