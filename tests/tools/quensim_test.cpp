// quensim as a user runs it: get, set while the board is in use, reset,
// remove, and exit status 2 with nothing changed for bad input.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <string>

#include "sim/board.h"
#include "tests/sim/scenario_board.h"

namespace {

using testing_support::ScenarioBoard;

// The exit status and merged output of one run. A status of -1 means that the pipe could not be
// opened or the command did not exit normally, so it cannot pass for the 0, 1 or 2 the tests
// expect.
struct Outcome {
  int status;
  std::string out;
};

// Runs quensim with args (already quoted); stderr joins stdout.
Outcome Quensim(const std::string& args) {
  const std::string command = std::string(QUENTOR_BIN_DIR) + "/quensim " + args + " 2>&1";
  Outcome run{-1, ""};
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return run;
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) run.out.append(buffer, n);
  // pclose returns a wait status, not the exit code, so the next line unpacks it. The read loop
  // has reached end of file by now; closing earlier would cut the output short.
  const int status = pclose(pipe);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

// Keeps the shell from splitting or expanding a path. The string must hold no single quote, which
// would end the quoting.
std::string Quote(const std::string& s) { return "'" + s + "'"; }

TEST(Quensim, GetPrintsEveryValueAsSectionKeyValue) {
  ScenarioBoard scenario;
  Outcome run = Quensim(Quote(scenario.Path()) + " get");
  ASSERT_EQ(run.status, 0) << run.out;
  // The newline in each entry pins the end of the value: IN3=1870 would not match
  // "LM78.IN3=187\n".
  for (const char* line : {"LM78.PORT=0x295\n", "LM78.IN3=187\n", "LM78.FANDIV=0xA8\n",
                           "SMBUS.BASE=0xE800\n", "SMBUS.DELAY_MS=0\n", "LM75:0x48.TEMP=38.0\n",
                           "LM75:0x49.TEMP=45.5\n", "LM75:0x49.RAW=0x2D80\n", "DRIVER.PRESENT=1\n",
                           "STATS.SMBUS_INTERLEAVED=0\n", "STATS.LM78_SCANS=0\n"}) {
    EXPECT_NE(run.out.find(line), std::string::npos) << line << run.out;
  }
  EXPECT_EQ(run.out.find("LM75:0x4A"), std::string::npos);
  // Slaves in address order, the counters last.
  EXPECT_LT(run.out.find("LM75:0x48."), run.out.find("LM75:0x49."));
  // A missing STATS would give npos, the largest size_t, and still pass; the loop above is what
  // proves that both names are there.
  EXPECT_LT(run.out.find("DRIVER.PRESENT"), run.out.find("STATS."));
}

TEST(Quensim, SetChangesTheBoardThatProgramsUse) {
  ScenarioBoard scenario;
  auto board = scenario.Open();  // a program attached before the change
  ASSERT_NE(board, nullptr);
  Outcome run = Quensim(Quote(scenario.Path()) + " set LM75:0x49.TEMP=61.5 LM78.FAN2=255");
  ASSERT_EQ(run.status, 0) << run.out;
  EXPECT_EQ(run.out, "");
  board->WriteByte(0x295, 0x29);
  // Register 0x29, selected through port 0x295, holds the FAN2 count. This is the one port read
  // that PORT_READS=1 counts below, so another ReadByte in this test would change that figure.
  EXPECT_EQ(board->ReadByte(0x296), 255);
  EXPECT_NE(Quensim(Quote(scenario.Path()) + " get").out.find("LM75:0x49.TEMP=61.5\n"), std::string::npos);
  // The counters show what programs did.
  EXPECT_NE(Quensim(Quote(scenario.Path()) + " get").out.find("STATS.PORT_READS=1\n"), std::string::npos);
}

TEST(Quensim, BadInputChangesNothingAndExitsWith2) {
  ScenarioBoard scenario;
  const std::string before = Quensim(Quote(scenario.Path()) + " get").out;
  // A set is all or nothing: in "LM78.IN0=1 LM78.IN1=x" the first assignment is valid, yet it must
  // not reach the board either. 256 does not fit a byte, and 61.3 is not a multiple of half a
  // degree.
  const char* bad[] = {
      "set LM78.FAN2=256",          "set LM78.FAN9=1",          "set LM75:0x49.TEMP=61.3",
      "set LM78.IN0=1 LM78.IN1=x",  "set DRIVER.PRESENT=yes",   "set STATS.PORT_READS=0",
      "set LM78.IN0",               "set",                      "frobnicate",
      "get extra",                  "set NOSECTION=1",
  };
  for (const char* args : bad) {
    Outcome run = Quensim(Quote(scenario.Path()) + " " + args);
    EXPECT_EQ(run.status, 2) << args << ": " << run.out;
    EXPECT_FALSE(run.out.empty()) << args;
  }
  EXPECT_EQ(Quensim(Quote(scenario.Path()) + " get").out, before);
  EXPECT_EQ(Quensim("").status, 2);
  EXPECT_NE(Quensim("").out.find("usage"), std::string::npos);
}

TEST(Quensim, ResetReloadsAndRemoveDeletes) {
  ScenarioBoard scenario;
  ASSERT_EQ(Quensim(Quote(scenario.Path()) + " set LM78.IN0=1").status, 0);
  ASSERT_EQ(Quensim(Quote(scenario.Path()) + " reset").status, 0);
  EXPECT_NE(Quensim(Quote(scenario.Path()) + " get").out.find("LM78.IN0=175\n"), std::string::npos);

  testing_support::WriteFile(scenario.Path(), "[LM78]\nIN0=999\n");
  Outcome run = Quensim(Quote(scenario.Path()) + " reset");
  EXPECT_EQ(run.status, 2);
  EXPECT_NE(run.out.find(":2:"), std::string::npos) << run.out;
  EXPECT_NE(Quensim(Quote(scenario.Path()) + " get").out.find("LM78.IN0=175\n"), std::string::npos);

  EXPECT_EQ(Quensim(Quote(scenario.Path()) + " remove").status, 0);
  EXPECT_EQ(Quensim(Quote(scenario.Path()) + " remove").status, 1);
  run = Quensim(Quote(scenario.Path()) + " get");  // a fresh board from the broken file
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.out.find("IN0=999"), std::string::npos) << run.out;
}

}  // namespace
