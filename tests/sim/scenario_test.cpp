// Scenario files and settings: the example scenario, the key table's checks
// (bad keys and values are refused with their line), and get/set agreeing.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "sensors/regs/lm78_regs.h"
#include "sim/scenario.h"
#include "tests/platform/temp_folder.h"

namespace {

using testing_support::TempFolder;

// Checks how a board model is filled from text and listed as text again. Tests fill a BoardModel
// with LoadScenario, or with ApplyAssignment on a reset or loaded model, and then look at its
// registers or at its listed settings. Value picks one setting out of ListSettings by its exact
// key and gives "<absent>" when there is none, which is how a test sees that a slave does not
// exist. Each model is local to its test, but within a test the assignments build on one another.
std::string Value(const sim::BoardModel& m, const std::string& key) {
  for (const auto& [k, v] : sim::ListSettings(m)) {
    if (k == key) return v;
  }
  return "<absent>";
}

TEST(Scenario, TheExampleBoard) {
  sim::BoardModel m;
  std::string error;
  ASSERT_TRUE(sim::LoadScenario(QUENTOR_SOURCE_DIR "/sim/scenarios/example.ini", m, error)) << error;
  EXPECT_EQ(m.lm78.port, 0x295);
  EXPECT_EQ(m.lm78.regs[lm78::kRegFanDivisor], 0xA8);
  EXPECT_EQ(m.smbus.base, 0xE800);
  EXPECT_EQ(m.smbus.delayMs, 1u);
  EXPECT_EQ(m.driverPresent, 1);
  EXPECT_EQ(Value(m, "LM75:0x49.TEMP"), "45.5");
  EXPECT_EQ(Value(m, "LM75:0x48.TEMP"), "38.0");
  // Fans are listed as raw counts, not as speeds: 75 here is the fan that the monitor shows at
  // 4500 rpm.
  EXPECT_EQ(Value(m, "LM78.FAN1"), "75");
  EXPECT_EQ(Value(m, "LM78.FAN3"), "255");
  EXPECT_EQ(Value(m, "LM78.PORT"), "0x295");
}

// Sections and keys are written in lower or mixed case and the slave address in decimal (73 is
// 0x49), yet the listing gives them back in one form, upper case with a hex address.
TEST(Scenario, SyntaxCommentsCaseAndMissingSlaves) {
  TempFolder folder;
  const std::string path = folder.File("s.ini");
  testing_support::WriteFile(path,
                             "# board\n"
                             "[lm78]\n"
                             "  in3 = 0xBB   ; inline comment\n"
                             "Fan2=7\n"
                             "\n"
                             "[LM75:73]\n"
                             "[driver]\n"
                             "present=0\n");
  sim::BoardModel m;
  std::string error;
  ASSERT_TRUE(sim::LoadScenario(path, m, error)) << error;
  EXPECT_EQ(m.lm78.regs[lm78::kRegIn0 + 3], 0xBB);
  EXPECT_EQ(m.lm78.regs[lm78::kRegFan1 + 1], 7);
  EXPECT_EQ(m.driverPresent, 0);
  EXPECT_EQ(Value(m, "LM75:0x49.TEMP"), "25.0");  // a section alone: a slave at 25 C
  EXPECT_EQ(Value(m, "LM75:0x48.TEMP"), "<absent>");
  EXPECT_EQ(Value(m, "SMBUS.BASE"), "0xE800");  // defaults for what the file leaves out
}

TEST(Scenario, BadFilesAreRefusedWithTheLine) {
  struct Case {
    const char* text;
    // Lines count from 1, so a bad key right below its section header is reported as ":2:".
    const char* expected;  // part of the message
  } cases[] = {
      {"[LM78]\nIN0=256\n", ":2: LM78.IN0=256"},
      {"[LM78]\nIN0=-1\n", ":2: LM78.IN0=-1"},
      {"[LM78]\nIN0=12abc\n", ":2:"},
      {"[LM78]\nIN0=\n", ":2:"},
      {"[LM78]\nIN7=1\n", "unknown key IN7"},
      {"[LM78]\nPORT=0xFFFF\n", "LM78.PORT"},  // the data port would not exist
      {"[SMBUS]\nBASE=0xFFFA\n", "SMBUS.BASE"},
      {"[SMBUS]\nDELAY_MS=60001\n", "DELAY_MS"},
      {"[LM75:0x49]\nTEMP=45.3\n", "steps of 0.5"},
      {"[LM75:0x49]\nTEMP=128\n", "TEMP=128"},
      {"[LM75:0x49]\nTEMP=nan\n", "TEMP=nan"},
      {"[LM75:0x49]\nRAW=0x10000\n", "RAW"},
      {"[LM75:0x80]\n", "bad slave address"},
      {"[LM75:x]\n", "bad slave address"},
      {"[DRIVER]\nPRESENT=2\n", "0 or 1"},
      {"[FAN]\n", ":1: unknown section FAN"},
      {"IN0=1\n", "before the first section"},
      {"[LM78\n", "ends with ]"},
      {"[LM78]\nIN0\n", "KEY=VALUE"},
      {"[STATS]\n", "unknown section"},
  };
  TempFolder folder;
  const std::string path = folder.File("bad.ini");
  for (const Case& c : cases) {
    testing_support::WriteFile(path, c.text);
    sim::BoardModel m;
    std::string error;
    EXPECT_FALSE(sim::LoadScenario(path, m, error)) << c.text;
    EXPECT_NE(error.find(c.expected), std::string::npos) << c.text << " -> " << error;
    // The message has to begin with the file's path; rfind with position 0 matches only there.
    EXPECT_EQ(error.rfind(path, 0), 0u) << error;
  }
  // A folder, a FIFO (its open would wait for a writer) and a device are
  // refused as a missing file is, never run as an empty board.
  const std::string fifo = folder.File("fifo.ini");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::pair<std::string, const char*> unreadable[] = {
      {folder.File("absent.ini"), "no such file"},
      {folder.Path(), "not a regular file"},
      {fifo, "not a regular file"},
      {"/dev/zero", "not a regular file"}};
  for (const auto& [file, reason] : unreadable) {
    sim::BoardModel m;
    std::string error;
    EXPECT_FALSE(sim::LoadScenario(file, m, error)) << file;
    // The whole message is compared here, so a change in its wording fails the test.
    EXPECT_EQ(error, file + ": cannot be read (" + reason + ")");
  }
}

TEST(Scenario, AssignmentsAddAndRemoveSlaves) {
  sim::BoardModel m;
  sim::ResetBoardModel(m);
  std::string error;
  EXPECT_TRUE(sim::ApplyAssignment(m, "LM75:0x4A.TEMP=61.5", error)) << error;
  EXPECT_EQ(Value(m, "LM75:0x4A.TEMP"), "61.5");
  // The high byte holds whole degrees and bit 7 of the low byte the half: 0x3D is 61 and 0x80 adds
  // 0.5.
  EXPECT_EQ(Value(m, "LM75:0x4A.RAW"), "0x3D80");
  EXPECT_TRUE(sim::ApplyAssignment(m, "lm75:0x4a.raw=0x2d7f", error)) << error;
  // In 0x2D7F bit 7 of the low byte is clear, so the lower bits do not count and 45.0 remains.
  EXPECT_EQ(Value(m, "LM75:0x4A.TEMP"), "45.0");
  EXPECT_TRUE(sim::ApplyAssignment(m, "LM75:0x4A.PRESENT=0", error));
  EXPECT_EQ(Value(m, "LM75:0x4A.TEMP"), "<absent>");

  // Fills 0x48 to 0x4F, eight slaves, which works because 0x4A was removed before; the ninth
  // address is then refused.
  for (int a = 0x48; a < 0x50; ++a) {
    EXPECT_TRUE(sim::ApplyAssignment(m, "LM75:" + std::to_string(a) + ".TEMP=1", error));
  }
  EXPECT_FALSE(sim::ApplyAssignment(m, "LM75:0x50.TEMP=1", error));
  EXPECT_NE(error.find("too many"), std::string::npos);

  for (const char* bad : {"LM78.IN0", "LM78IN0=1", ".IN0=1", "STATS.PORT_READS=0", "NONE.X=1"}) {
    EXPECT_FALSE(sim::ApplyAssignment(m, bad, error)) << bad;
  }
}

TEST(Scenario, EveryListedSettingReadsBackThroughSet) {
  sim::BoardModel original;
  std::string error;
  ASSERT_TRUE(sim::LoadScenario(QUENTOR_SOURCE_DIR "/sim/scenarios/example.ini", original, error));
  // A negative temperature joins the round trip: 0xC980 is -54.5 as a signed value in 1/256
  // degree.
  ASSERT_TRUE(sim::ApplyAssignment(original, "LM75:0x4F.RAW=0xC980", error));
  sim::BoardModel copy;
  sim::ResetBoardModel(copy);
  // A slave lists both TEMP and RAW, so both are set in turn; they describe the same half-degree
  // step and neither spoils the other.
  for (const auto& [key, value] : sim::ListSettings(original)) {
    ASSERT_TRUE(sim::ApplyAssignment(copy, key + "=" + value, error)) << key << ": " << error;
  }
  EXPECT_EQ(sim::ListSettings(copy), sim::ListSettings(original));
}

}  // namespace
