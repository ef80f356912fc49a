// Start-up and shutdown of quentor as whole processes on a simulated board:
// one monitor per named-object namespace, the first run and an outdated
// profile, the port-access probe on the real board, the shutdown by signal
// with its settings save, NoSave, the integrity self-check, a crashed monitor.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <atomic>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/ports/dev_port_bus.h"
#include "platform/sync/named_mutex.h"
#include "platform/system/last_error.h"
#include "sim/board.h"
#include "tests/platform/temp_folder.h"
#include "tests/platform/unique_namespace.h"
#include "tests/system/driver_box.h"
#include "tests/system/example_board.h"
#include "tests/system/monitor_test.h"
#include "tests/system/quentor_process.h"

namespace {

using testing_support::QuentorPath;
using testing_support::QuentorProcess;
using testing_support::ReadFile;
using testing_support::WriteFile;

const std::string kBoardLine = std::string(testing_support::kExampleBoardLine) + "\n";
constexpr const char kInfoDocumentation[] =
    "[インフォメーション情報] ドキュメントを良く読んでからご利用下さい。\n";
constexpr const char kInfoWindowReset[] =
    "[インフォメーション情報] ウィンドウ表示に関する情報を初期化しました。\n";

// The value of key in the profile text, or "<absent>".
std::string Key(const std::string& profile, const std::string& key) {
  size_t at = 0;
  while ((at = profile.find(key + "=", at)) != std::string::npos) {
    if (at == 0 || profile[at - 1] == '\n') {
      const size_t begin = at + key.size() + 1;
      const size_t end = profile.find('\n', begin);
      return profile.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
    }
    ++at;
  }
  return "<absent>";
}

// True when the main thread of process pid (the monitor's window thread) is
// blocked in a futex wait on an address inside a shared-memory mapping whose
// path holds name: it waits for that named lock.
bool WaitsOnSharedLock(pid_t pid, const std::string& name) {
  const std::string proc = "/proc/" + std::to_string(pid);
  std::istringstream call(ReadFile(proc + "/syscall"));
  long number = -1;
  std::string address;
  if (!(call >> number >> address) || number != SYS_futex) return false;
  const unsigned long futex = std::stoul(address, nullptr, 16);
  std::istringstream maps(ReadFile(proc + "/maps"));
  for (std::string line; std::getline(maps, line);) {
    if (line.find(name) == std::string::npos) continue;
    unsigned long from = 0, to = 0;
    if (std::sscanf(line.c_str(), "%lx-%lx", &from, &to) == 2 && futex >= from && futex < to) {
      return true;
    }
  }
  return false;
}

class Startup : public testing_support::MonitorTest {
 protected:
  std::unique_ptr<QuentorProcess> Start(const std::string& name,
                                        std::vector<std::string> extra = {},
                                        const std::string& exe = QuentorPath()) {
    return StartQuentor(name, std::move(extra), exe);
  }
  std::string Profile() const { return ReadFile(profile_); }
};

constexpr const char kCurrent[] = "[QUENTOR]\nVersion=1.50\nMonitorTimer=3600\n";

// No box and no window; headless, one line on standard error says why.
TEST_F(Startup, ASecondMonitorInTheSameNamespaceEndsAtOnceWithOneLine) {
  WriteFile(profile_, kCurrent);
  auto first = Start("first");
  ASSERT_TRUE(first->WaitForLines(1)) << first->Err();

  auto second = Start("second");
  EXPECT_EQ(second->Wait(), 1);
  EXPECT_EQ(second->Out(), "");
  EXPECT_EQ(second->Err(),
            "quentor: a monitor is already running in the namespace \"" + ns_ + "\"\n");

  EXPECT_TRUE(first->Running());
  first->Signal(SIGTERM);
  EXPECT_EQ(first->Wait(), 0);
  EXPECT_EQ(first->Out(), kBoardLine);
  EXPECT_EQ(first->Err(), "");
}

TEST_F(Startup, AMonitorInAnotherNamespaceRunsBesideTheFirst) {
  WriteFile(profile_, kCurrent);
  auto first = Start("first");
  ASSERT_TRUE(first->WaitForLines(1));
  const std::string otherProfile = folder_.File("other.ini");
  WriteFile(otherProfile, kCurrent);
  QuentorProcess other(QuentorPath(),
                       {"--headless", "--board", "sim:" + scenario_, "--profile", otherProfile},
                       ns_ + "-other", folder_.File("other.out"), folder_.File("other.err"));
  ASSERT_TRUE(other.WaitForLines(1)) << other.Err();
  other.Signal(SIGTERM);
  first->Signal(SIGTERM);
  EXPECT_EQ(other.Wait(), 0);
  EXPECT_EQ(first->Wait(), 0);
}

TEST_F(Startup, FirstRunWithoutAProfile) {
  auto q = Start("q");
  ASSERT_TRUE(q->WaitForLines(1)) << q->Err();  // MonitorWait 0: measured at once
  EXPECT_EQ(q->Out(), kBoardLine);
  EXPECT_EQ(q->Err(), std::string(kInfoDocumentation) + kInfoWindowReset);

  const std::string started = Profile();
  const std::pair<const char*, const char*> written[] = {
      {"MonitorTimer", "60"}, {"AnimeTimer", "300"}, {"AddrLM75", "0xe800"},
      {"Port0LM75", "0x49"},  {"Port1LM75", "0x48"}, {"PortLM78", "0x295"},
      {"P5V", "0"},           {"M5V", "300"},        {"P12V", "200"},
      {"M12V", "450"},        {"Version", "1.50"},   {"TaskBar", "1"},
      {"Style", "1"},         {"Iconic", "0"},
      {"LibLM75", "Ostrel LM75 library 1.3 Tarnwick"},
      {"LibLM78", "Ostrel LM78 library 1.3 Tarnwick"}};
  for (const auto& [key, value] : written) EXPECT_EQ(Key(started, key), value) << key;
  EXPECT_EQ(Key(started, "OSType").rfind("Linux Version ", 0), 0u) << Key(started, "OSType");
  EXPECT_EQ(Key(started, "NoSave"), "<absent>");  // not saved before the exit

  q->Signal(SIGTERM);
  EXPECT_EQ(q->Wait(), 0);
  EXPECT_EQ(Key(Profile(), "NoSave"), "0");
  // No window was on a screen: the placement stays as the profile had it
  // (here: none), for the next run with a display.
  EXPECT_EQ(Key(Profile(), "Top"), "<absent>");
}

TEST_F(Startup, Version15IsAnotherVersion) {
  WriteFile(profile_,
            "[QUENTOR]\nVersion=1.5\nMonitorTimer=3600\nTop=100\nLeft=50\nRight=300\n"
            "Bottom=250\nTaskBar=0\nStyle=0\nIconic=1\n");
  auto q = Start("q");
  ASSERT_TRUE(q->WaitForLines(1)) << q->Err();
  EXPECT_EQ(q->Err(), std::string(kInfoDocumentation) + kInfoWindowReset);
  const std::string running = Profile();
  EXPECT_EQ(Key(running, "Version"), "1.50");
  for (const char* key : {"Top", "Left", "Right", "Bottom"}) {
    EXPECT_EQ(Key(running, key), "<absent>") << key;
  }
  EXPECT_EQ(Key(running, "TaskBar"), "1");
  EXPECT_EQ(Key(running, "Style"), "1");
  EXPECT_EQ(Key(running, "Iconic"), "0");
  q->Signal(SIGTERM);
  EXPECT_EQ(q->Wait(), 0);
}

// Version 1.50 and unchanged system and sensor identities: start-up writes
// nothing (OSType, LibLM75 and LibLM78 only when they differ).
TEST_F(Startup, ASecondStartWritesNothingNew) {
  auto first = Start("first");
  ASSERT_TRUE(first->WaitForLines(1));
  first->Signal(SIGTERM);
  ASSERT_EQ(first->Wait(), 0);
  const std::string saved = Profile();
  auto second = Start("second");
  ASSERT_TRUE(second->WaitForLines(1));
  EXPECT_EQ(Profile(), saved);
  EXPECT_EQ(second->Err(), "");
  second->Signal(SIGTERM);
  EXPECT_EQ(second->Wait(), 0);
  EXPECT_EQ(Profile(), saved);  // the same window state saved again
}

TEST_F(Startup, TheCurrentVersionStartsWithoutAMessage) {
  WriteFile(profile_, kCurrent);
  auto q = Start("q");
  ASSERT_TRUE(q->WaitForLines(1));
  q->Signal(SIGINT);
  EXPECT_EQ(q->Wait(), 0);
  EXPECT_EQ(q->Err(), "");
}

TEST_F(Startup, WithoutPortAccessTheRealBoardShowsTheDriverMessageAndExitsUnsaved) {
  if (win::ProbeDevPort() == win::ERROR_SUCCESS) GTEST_SKIP() << "this machine grants /dev/port";
  const std::string gate = folder_.File("no-gate.sock");
  setenv("QUENTOR_GATE", gate.c_str(), 1);
  QuentorProcess q(QuentorPath(), {"--headless", "--board", "hw", "--profile", profile_}, ns_,
                   folder_.File("hw.out"), folder_.File("hw.err"));
  unsetenv("QUENTOR_GATE");
  EXPECT_EQ(q.Wait(), 1);
  EXPECT_EQ(q.Out(), "");
  // Besides the box, one line with the cause of each road to the ports.
  EXPECT_EQ(q.Err(), std::string(kInfoDocumentation) + kInfoWindowReset + "quentor: no gate at " +
                         gate + " (No such file or directory); " +
                         win::DescribeDevPortProblem() + "\n" +
                         testing_support::kDriverBoxWithSteps);
  const std::string profile = Profile();
  EXPECT_EQ(Key(profile, "NoSave"), "<absent>");
  EXPECT_EQ(Key(profile, "WarnDialog"), "<absent>");
  EXPECT_EQ(Key(profile, "LibLM75"), "<absent>");  // start-up ended before the sensors
  EXPECT_EQ(Key(profile, "Version"), "1.50");
}

// A chip that does not answer where the settings say is said once at
// start-up, with a line per chip and one box; its fields show "*" (no
// reading: not the 0.0 of an empty SMBus slot nor the 255.0 of an empty ISA
// port) and raise no warning, even with limits that any number would reach.
TEST_F(Startup, AChipThatDoesNotAnswerIsSaidOnceAtStartUpAndShowsNoReading) {
  const struct {
    const char* what;
    const char* profile;
    const char* boardAddition;  // scenario sections after the example board's
    std::string err;
    const char* inLine;
  } cases[] = {
      {"LM75 #1 missing", "WarnPWRTemp=0\n", "[LM75:0x48]\nPRESENT=0\n",
       "quentor: no LM75 acknowledges at SMBus address 0x48 (host at 0xe800)\n"
       "[インフォメーション情報] SMBus 0xe800のアドレス0x48のLM75が応答しません。\n",
       "CPU=45.5 PWR=* SYS=30.0 "},
      {"LM78 moved away, both LM75 switched off",
       "PortLM78=0x2a0\nPort0LM75=0xFF\nPort1LM75=0xFF\nWarnSYSTemp=0\nWarnFan1=1\nWarnFan3=1\n", "",
       "quentor: no LM78 answers at ports 0x2a0/0x2a1 (every register reads 0xFF)\n"
       "[インフォメーション情報] ポート0x2a0のLM78が応答しません。\n",
       "CPU=0.0 PWR=0.0 SYS=* Fan1=* Fan2=* Fan3=* VID=* VTT=* 3.3V=* +5V=* -5V=* +12V=* -12V=*\n"},
      {"both LM75 missing", "WarnCPUTemp=0\nWarnPWRTemp=0\n",
       "[LM75:0x49]\nPRESENT=0\n[LM75:0x48]\nPRESENT=0\n",
       "quentor: no LM75 acknowledges at SMBus address 0x49 (host at 0xe800)\n"
       "quentor: no LM75 acknowledges at SMBus address 0x48 (host at 0xe800)\n"
       // one box; the headless window system prints its line breaks as " / "
       "[インフォメーション情報] SMBus 0xe800のアドレス0x49のLM75が応答しません。 / "
       "SMBus 0xe800のアドレス0x48のLM75が応答しません。\n",
       "CPU=* PWR=* SYS=30.0 "},
  };
  for (const auto& c : cases) {
    sim::Board::Remove(scenario_);
    WriteFile(scenario_, std::string(testing_support::kExampleBoard) + c.boardAddition);
    WriteFile(profile_, std::string(kCurrent) + c.profile);
    auto q = Start(std::string("chips") + std::to_string(&c - cases));
    ASSERT_TRUE(q->WaitForLines(1)) << c.what << "\n" << q->Err();
    q->Signal(SIGTERM);
    EXPECT_EQ(q->Wait(), 0) << c.what;
    EXPECT_EQ(q->Err(), c.err) << c.what;
    EXPECT_NE(q->Out().find(c.inLine), std::string::npos) << c.what << ": " << q->Out();
  }
}

class SignalExit : public Startup, public ::testing::WithParamInterface<int> {};

TEST_P(SignalExit, RunsTheNormalShutdownAndSavesTheSettings) {
  WriteFile(profile_, kCurrent);
  auto q = Start("q");
  ASSERT_TRUE(q->WaitForLines(1));
  EXPECT_EQ(Key(Profile(), "WarnDialog"), "<absent>");
  q->Signal(GetParam());
  EXPECT_EQ(q->Wait(), 0);
  const std::string saved = Profile();
  const std::pair<const char*, const char*> keys[] = {
      {"NoSave", "0"}, {"WarnDialog", "1"}, {"TaskBar", "1"}, {"Style", "1"},
      {"Iconic", "0"}, {"TopMost", "0"},    {"HighMonitor", "0"}};
  for (const auto& [key, value] : keys) EXPECT_EQ(Key(saved, key), value) << key;
  // A headless run shows no window, so it stores no placement of one.
  for (const char* key : {"Top", "Left", "Right", "Bottom"}) {
    EXPECT_EQ(Key(saved, key), "<absent>") << key;
  }
}

// A placement that a run with a display stored outlives a headless run.
TEST_F(Startup, AHeadlessRunKeepsTheStoredPlacement) {
  WriteFile(profile_, std::string(kCurrent) + "Left=40\nTop=30\nRight=251\nBottom=227\n");
  auto q = Start("q");
  ASSERT_TRUE(q->WaitForLines(1));
  q->Signal(SIGTERM);
  EXPECT_EQ(q->Wait(), 0);
  const std::string saved = Profile();
  const std::pair<const char*, const char*> edges[] = {
      {"Left", "40"}, {"Top", "30"}, {"Right", "251"}, {"Bottom", "227"}};
  for (const auto& [key, value] : edges) EXPECT_EQ(Key(saved, key), value) << key;
}

// Another program holds the SMBus lock and never lets go: the cycle waits for
// it (up to 50 x 3 s), and SIGTERM still ends the monitor with the normal
// shutdown at once, not after the wait.
TEST_F(Startup, SigtermEndsAMonitorThatWaitsForAStuckSmbusLockHolder) {
  WriteFile(profile_, "[QUENTOR]\nVersion=1.50\nMonitorTimer=1\n");
  testing_support::UniqueNamespace ns;  // the holder's and the monitor's
  auto holder = win::NamedMutex::Create("Access_SMBUS.HTP.Method", true);
  ASSERT_NE(holder, nullptr);
  std::string error;
  auto board = sim::Board::Open(scenario_, error);
  ASSERT_NE(board, nullptr) << error;
  QuentorProcess q(QuentorPath(),
                   {"--headless", "--board", "sim:" + scenario_, "--profile", profile_}, ns.Name(),
                   folder_.File("q.out"), folder_.File("q.err"));
  // The LM78 is read before the LM75 lock is asked for: the cycle now waits.
  // (The first scan is start-up's check that the chip answers.)
  for (int i = 0; i < 3000 && board->Stats().lm78Scans < 2 && q.Running(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_GE(board->Stats().lm78Scans, 2u) << q.Err();
  // The very state: the window thread, which runs the cycle, blocked on the
  // lock's futex in its shared memory (it waits in slices, so it is seen
  // there, not once but whenever it is looked at).
  bool waiting = false;
  for (int i = 0; i < 3000 && !(waiting = WaitsOnSharedLock(q.Pid(), "Access_SMBUS")) && q.Running();
       ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_TRUE(waiting) << "the cycle did not wait for the lock";
  EXPECT_EQ(q.Out(), "");
  q.Signal(SIGTERM);
  EXPECT_EQ(q.Wait(std::chrono::seconds(20)), 0) << q.Err();
  // The cycle under way ended without the LM75 readings (none yet, so no
  // value: not the 0.0 of statistics that never had one), and so did the one
  // request that may have waited behind it.
  const std::string line =
      "CPU=* PWR=* SYS=30.0 Fan1=4500 Fan2=3013 Fan3=0 VID=2.80 VTT=1.50 3.3V=3.30 "
      "+5V=5.01 -5V=-4.99 +12V=12.00 -12V=-12.02\n";
  const std::string out = q.Out();
  EXPECT_TRUE(out == line || out == line + line) << out;
  EXPECT_EQ(q.Err(), "");
  EXPECT_EQ(Key(Profile(), "NoSave"), "0");  // saved at the exit
}

INSTANTIATE_TEST_SUITE_P(Signals, SignalExit, ::testing::Values(SIGTERM, SIGINT),
                         [](const auto& info) { return info.param == SIGTERM ? "SIGTERM" : "SIGINT"; });

TEST_F(Startup, NoSaveWritesOnlyNoSave) {
  WriteFile(profile_, "[QUENTOR]\nVersion=1.50\nMonitorTimer=3600\nNoSave=1\n");
  auto q = Start("q");
  ASSERT_TRUE(q->WaitForLines(1));
  const std::string running = Profile();
  q->Signal(SIGTERM);
  EXPECT_EQ(q->Wait(), 0);
  // NoSave was written with the value it had: the file is as start-up left it.
  EXPECT_EQ(Profile(), running);
  EXPECT_EQ(Key(running, "NoSave"), "1");
  EXPECT_EQ(Key(running, "WarnDialog"), "<absent>");
  EXPECT_EQ(Key(running, "Top"), "<absent>");
}

TEST_F(Startup, ReadingsGoOutLineByLineAndWarningsToStandardError) {
  WriteFile(profile_, "[QUENTOR]\nVersion=1.50\nMonitorTimer=1\n");
  auto q = Start("q");
  ASSERT_TRUE(q->WaitForLines(2));  // while it runs: each line is flushed at once
  std::string error;
  auto board = sim::Board::Open(scenario_, error);
  ASSERT_NE(board, nullptr) << error;
  ASSERT_TRUE(board->Set({"LM75:0x49.TEMP=75.0"}, error)) << error;
  EXPECT_TRUE(q->WaitForError(
      "[ワーニング情報] 次の問題を検出しました。 /  / ・CPU温度が高温になっています。 / \n"));
  q->Signal(SIGTERM);
  EXPECT_EQ(q->Wait(), 0);
  EXPECT_NE(q->Out().find("CPU=75.0 PWR=38.0"), std::string::npos);
}

// Headless, a lasting warning is printed once (not once per measurement),
// again when its text changes, and its end once.
TEST_F(Startup, HeadlessWarningsArePrintedWhenTheyBeginChangeAndClear) {
  WriteFile(profile_, "[QUENTOR]\nVersion=1.50\nMonitorTimer=1\n");
  auto q = Start("q");
  ASSERT_TRUE(q->WaitForLines(1));
  std::string error;
  auto board = sim::Board::Open(scenario_, error);
  ASSERT_NE(board, nullptr) << error;
  const std::string cpu = "・CPU温度が高温になっています。";
  const std::string pwr = "・PWR温度が高温になっています。";
  const std::string cleared = "quentor: the warning has cleared\n";
  auto count = [&q](const std::string& text) {
    const std::string err = q->Err();
    int n = 0;
    for (size_t at = err.find(text); at != std::string::npos; at = err.find(text, at + 1)) ++n;
    return n;
  };
  auto lines = [&q] {
    const std::string out = q->Out();
    return static_cast<int>(std::count(out.begin(), out.end(), '\n'));
  };

  ASSERT_TRUE(board->Set({"LM75:0x49.TEMP=75.0"}, error)) << error;
  ASSERT_TRUE(q->WaitForError(cpu));
  ASSERT_TRUE(q->WaitForLines(lines() + 3));  // three more measurements, all hot
  EXPECT_EQ(count(cpu), 1);

  ASSERT_TRUE(board->Set({"LM75:0x48.TEMP=75.0"}, error)) << error;  // the text changes
  ASSERT_TRUE(q->WaitForError(pwr));
  ASSERT_TRUE(q->WaitForLines(lines() + 3));
  EXPECT_EQ(count(cpu), 2);
  EXPECT_EQ(count(pwr), 1);
  EXPECT_EQ(count(cleared), 0);

  ASSERT_TRUE(board->Set({"LM75:0x49.TEMP=45.5", "LM75:0x48.TEMP=38.0"}, error)) << error;
  ASSERT_TRUE(q->WaitForError(cleared));
  ASSERT_TRUE(q->WaitForLines(lines() + 3));
  EXPECT_EQ(count(cleared), 1);
  EXPECT_EQ(count(cpu), 2);
  q->Signal(SIGTERM);
  EXPECT_EQ(q->Wait(), 0);
}

struct TamperCase {
  const char* name;
  bool append;         // one byte added at the end
  const char* change;  // text of the program whose first letter is changed
};

class Tampered : public Startup, public ::testing::WithParamInterface<TamperCase> {};

TEST_P(Tampered, ACopyOfTheProgramRunsOnlyUnaltered) {
  const TamperCase& c = GetParam();
  const std::string copy = folder_.File("quentor");
  std::string bytes = ReadFile(QuentorPath());
  ASSERT_FALSE(bytes.empty());
  if (c.append) bytes += '\0';
  if (c.change != nullptr) {
    const size_t at = bytes.find(c.change);
    ASSERT_NE(at, std::string::npos);
    bytes[at] ^= 0x20;  // upper to lower case
  }
  WriteFile(copy, bytes);
  ASSERT_EQ(::chmod(copy.c_str(), 0700), 0);
  WriteFile(profile_, kCurrent);
  auto q = Start("q", {}, copy);
  const bool altered = c.append || c.change != nullptr;
  if (!altered) {
    ASSERT_TRUE(q->WaitForLines(1)) << q->Err();
    q->Signal(SIGTERM);
    EXPECT_EQ(q->Wait(), 0);
    return;
  }
  EXPECT_EQ(q->Wait(), 1);
  EXPECT_EQ(q->Out(), "");
  const std::string err = q->Err();
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
  EXPECT_NE(err.find("integrity"), std::string::npos) << err;
  EXPECT_EQ(Key(Profile(), "OSType"), "<absent>");  // start-up went no further
  EXPECT_EQ(Key(Profile(), "NoSave"), "<absent>");
}

INSTANTIATE_TEST_SUITE_P(Copies, Tampered,
                         ::testing::Values(TamperCase{"unaltered", false, nullptr},
                                           TamperCase{"appended", true, nullptr},
                                           TamperCase{"text_changed", false,
                                                      "The QUENTOR hardware monitor"}),
                         [](const auto& info) { return std::string(info.param.name); });

// What a Debian build does to the program: strip as dh_strip does, then the
// stamp written again (debian/rules; cmake --install --strip does the same).
TEST_F(Startup, AStrippedAndStampedAgainCopyStartsAndAChangedByteStillStopsIt) {
  const std::string copy = folder_.File("quentor");
  WriteFile(copy, ReadFile(QuentorPath()));
  ASSERT_EQ(::chmod(copy.c_str(), 0700), 0);
  const std::string strip = "strip --remove-section=.comment --remove-section=.note '" + copy + "'";
  ASSERT_EQ(std::system(strip.c_str()), 0);
  ASSERT_LT(ReadFile(copy).size(), ReadFile(QuentorPath()).size()) << "strip changed nothing";
  WriteFile(profile_, kCurrent);
  {
    // Stripped and not stamped again: the sum no longer matches.
    auto q = Start("unstamped", {}, copy);
    EXPECT_EQ(q->Wait(), 1);
    EXPECT_NE(q->Err().find("integrity"), std::string::npos) << q->Err();
  }
  const std::string stamp = std::string(QUENTOR_BIN_DIR) + "/quentor_stamp '" + copy + "'";
  ASSERT_EQ(std::system(stamp.c_str()), 0);
  {
    auto q = Start("stamped", {}, copy);
    ASSERT_TRUE(q->WaitForLines(1)) << q->Err();
    EXPECT_EQ(q->Out(), kBoardLine);
    q->Signal(SIGTERM);
    EXPECT_EQ(q->Wait(), 0);
  }
  std::string bytes = ReadFile(copy);
  const size_t at = bytes.find("The QUENTOR hardware monitor");
  ASSERT_NE(at, std::string::npos);
  bytes[at] ^= 0x20;
  WriteFile(copy, bytes);
  auto q = Start("changed", {}, copy);
  EXPECT_EQ(q->Wait(), 1);
  EXPECT_EQ(q->Out(), "");
  EXPECT_NE(q->Err().find("integrity"), std::string::npos) << q->Err();
}

TEST_F(Startup, AfterAKilledMonitorANewOneStarts) {
  WriteFile(profile_, kCurrent);
  auto first = Start("first");
  ASSERT_TRUE(first->WaitForLines(1));
  first->Signal(SIGKILL);
  EXPECT_EQ(first->Wait(), 128 + SIGKILL);
  auto second = Start("second");
  ASSERT_TRUE(second->WaitForLines(1)) << second->Err();
  second->Signal(SIGTERM);
  EXPECT_EQ(second->Wait(), 0);
  EXPECT_EQ(second->Err(), "");
}

// A profile larger than 1 MiB or a FIFO: one line says it is not read, the
// monitor runs on the defaults, and the exit writes nothing over it.
TEST_F(Startup, AnUnusableProfileIsNotReadNorWritten) {
  const std::string huge = folder_.File("huge.ini");
  WriteFile(huge, std::string(kCurrent) + std::string(1 << 20, ';'));
  const std::string fifo = folder_.File("fifo.ini");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::pair<std::string, const char*> cases[] = {{huge, "larger than 1 MiB"},
                                                       {fifo, "not a regular file"}};
  for (const auto& [path, reason] : cases) {
    profile_ = path;
    auto q = Start("q");
    ASSERT_TRUE(q->WaitForLines(1)) << path << ": " << q->Err();
    q->Signal(SIGTERM);
    EXPECT_EQ(q->Wait(), 0) << path;
    EXPECT_EQ(q->Err().rfind("quentor: " + path + ": " + reason +
                                 "; not read: the settings are the defaults, and nothing is "
                                 "written to it\n" + kInfoDocumentation,
                             0),
              0u)
        << q->Err();
  }
  EXPECT_EQ(ReadFile(huge), std::string(kCurrent) + std::string(1 << 20, ';'));
  struct stat st {};
  ASSERT_EQ(::lstat(fifo.c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

// --profile in a folder that does not exist: the monitor runs on the
// defaults and says at once, in one line, that its settings are not kept;
// the exit adds nothing and ends with status 0.
TEST_F(Startup, AProfileThatCannotBeWrittenIsSaidOnceAtTheStart) {
  profile_ = folder_.File("nonexistent/folder/x.ini");
  auto q = Start("q");
  ASSERT_TRUE(q->WaitForLines(1)) << q->Err();
  const std::string notice = "quentor: " + profile_ + " cannot be written: the folder " +
                             folder_.File("nonexistent/folder") +
                             " does not exist; the settings of this run are not kept\n";
  EXPECT_EQ(q->Err(), notice + kInfoDocumentation + kInfoWindowReset);
  q->Signal(SIGTERM);
  EXPECT_EQ(q->Wait(), 0);
  EXPECT_EQ(q->Err(), notice + kInfoDocumentation + kInfoWindowReset);
  EXPECT_FALSE(testing_support::Exists(folder_.File("nonexistent")));
}

// The profile's folder goes away while the monitor runs: the save at the exit
// fails, and the program's last line says where and why, with status 1.
TEST_F(Startup, AProfileThatCannotBeSavedAtTheExitIsSaidWithStatusOne) {
  const std::string folder = folder_.File("config");
  ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
  profile_ = folder + "/QUENTOR.INI";
  WriteFile(profile_, kCurrent);
  auto q = Start("q");
  ASSERT_TRUE(q->WaitForLines(1)) << q->Err();
  ASSERT_EQ(::unlink(profile_.c_str()), 0);
  ASSERT_EQ(::rmdir(folder.c_str()), 0);
  q->Signal(SIGTERM);
  EXPECT_EQ(q->Wait(), 1);
  EXPECT_EQ(q->Err(), "quentor: the settings cannot be saved to " + profile_ + " (the folder " +
                          folder + " does not exist); the file stays as it was\n");
}

TEST_F(Startup, ABadCommandLineEndsWithUsage) {
  QuentorProcess q(QuentorPath(), {"--board", "floppy"}, ns_, folder_.File("bad.out"),
                   folder_.File("bad.err"));
  EXPECT_EQ(q.Wait(), 2);
  EXPECT_NE(q.Err().find("usage: quentor"), std::string::npos);
  QuentorProcess help(QuentorPath(), {"--help"}, ns_, folder_.File("help.out"),
                      folder_.File("help.err"));
  EXPECT_EQ(help.Wait(), 0);
  EXPECT_NE(help.Out().find("--board"), std::string::npos);
  QuentorProcess missing(QuentorPath(), {"--headless", "--board", "sim:" + folder_.File("none")},
                         ns_, folder_.File("m.out"), folder_.File("m.err"));
  EXPECT_EQ(missing.Wait(), 1);
  EXPECT_NE(missing.Err().find("none"), std::string::npos);
  // A folder as scenario is refused as a missing file is.
  QuentorProcess folder(QuentorPath(), {"--headless", "--board", "sim:" + folder_.Path()}, ns_,
                        folder_.File("d.out"), folder_.File("d.err"));
  EXPECT_EQ(folder.Wait(), 1);
  EXPECT_EQ(folder.Out(), "");
  EXPECT_EQ(folder.Err(), "quentor: " + folder_.Path() + ": cannot be read (not a regular file)\n");
}

}  // namespace
