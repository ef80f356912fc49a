// WarnCommand's runner with real processes: the environment it gets, its
// status and standard error in the report, one run at a time with the newest
// change winning, the kill after the limit, and failures reported once.
#include "monitor/warning_command.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <mutex>
#include <string>
#include <vector>

#include "tests/alerts/wait_for.h"
#include "tests/platform/temp_folder.h"

namespace {

using namespace std::chrono_literals;
using testing_support::CountOf;
using testing_support::PidIn;
using testing_support::ProcessGone;
using testing_support::ReadFile;
using testing_support::TempFolder;
using testing_support::WaitFor;

class WarningCommandTest : public ::testing::Test {
 protected:
  WarningCommand::Report Collect() {
    return [this](const std::string& line) {
      std::lock_guard<std::mutex> hold(lock_);
      report_ += line + "\n";
    };
  }
  std::string Reported() {
    std::lock_guard<std::mutex> hold(lock_);
    return report_;
  }
  // /bin/sh -c "SCRIPT" as an Exec line; the script may use \$ for $.
  static std::string Shell(const std::string& script) { return "/bin/sh -c \"" + script + "\""; }

  TempFolder folder_;
  std::mutex lock_;
  std::string report_;
};

TEST_F(WarningCommandTest, GetsItsEnvironmentAndReportsStatusAndStandardError) {
  const std::string out = folder_.File("env");
  WarningCommand command(Collect(), 60s);
  command.Submit(Shell("env > " + out + "; echo first problem >&2; printf 'second' >&2; echo on stdout; exit 3"),
                 {"QUENTOR_EVENT=warning", "QUENTOR_TEXT=two\nlines", "HOME=/replaced"});
  command.WaitIdle();
  const std::string env = ReadFile(out);
  EXPECT_NE(env.find("QUENTOR_EVENT=warning\n"), std::string::npos) << env;
  EXPECT_NE(env.find("QUENTOR_TEXT=two\nlines\n"), std::string::npos) << env;
  // A variable of the same name is replaced, not doubled; the rest is inherited.
  EXPECT_EQ(CountOf(env, "\nHOME="), 1) << env;
  EXPECT_NE(env.find("\nHOME=/replaced\n"), std::string::npos) << env;
  EXPECT_NE(env.find("PATH="), std::string::npos) << env;
  const std::string report = Reported();
  EXPECT_NE(report.find("/bin/sh: first problem\n"), std::string::npos) << report;
  EXPECT_NE(report.find("/bin/sh: second\n"), std::string::npos) << report;
  EXPECT_NE(report.find("/bin/sh ended with status 3\n"), std::string::npos) << report;
  // Standard output is not the monitor's (its readings lines are read by programs).
  EXPECT_EQ(report.find("on stdout"), std::string::npos) << report;
}

TEST_F(WarningCommandTest, OneRunAtATimeAndTheNewestWaitingChangeWins) {
  const std::string log = folder_.File("runs");
  const std::string go = folder_.File("go");
  WarningCommand command(Collect(), 60s);
  const std::string line =
      Shell("echo start \\$N >> " + log + "; while [ ! -e " + go + " ]; do sleep 0.02; done; echo end \\$N >> " + log);
  command.Submit(line, {"N=1"});
  ASSERT_TRUE(WaitFor([&] { return ReadFile(log) == "start 1\n"; }));
  command.Submit(line, {"N=2"});
  command.Submit(line, {"N=3"});
  command.Submit(line, {"N=4"});
  testing_support::WriteFile(go, "");
  command.WaitIdle();
  EXPECT_EQ(ReadFile(log), "start 1\nend 1\nstart 4\nend 4\n");
  EXPECT_EQ(CountOf(Reported(), "ended with status 0"), 2) << Reported();
}

TEST_F(WarningCommandTest, ACommandThatHangsIsKilledWithItsChildrenAfterTheLimit) {
  const std::string pids = folder_.File("pids");
  WarningCommand command(Collect(), 300ms);
  // The shell leaves a child of its own behind it: the whole group goes.
  command.Submit(Shell("sleep 600 & echo \\$! > " + pids + "; wait"), {});
  command.WaitIdle();
  EXPECT_NE(Reported().find("/bin/sh did not end within 0.3 s and was killed\n"), std::string::npos)
      << Reported();
  const pid_t child = PidIn(pids);
  ASSERT_GT(child, 0);
  EXPECT_TRUE(WaitFor([&] { return ProcessGone(child); })) << child;
}

TEST_F(WarningCommandTest, TheStopEndsARunUnderWay) {
  const std::string pid = folder_.File("pid");
  {
    WarningCommand command(Collect(), 600s);
    command.Submit(Shell("echo \\$\\$ > " + pid + "; exec sleep 600"), {});
    ASSERT_TRUE(WaitFor([&] { return PidIn(pid) > 0; }));
  }
  EXPECT_TRUE(ProcessGone(PidIn(pid)));
  EXPECT_EQ(Reported(), "");
}

struct Unusable {
  const char* name;
  const char* line;
  const char* reported;
};

class UnusableCommand : public WarningCommandTest, public ::testing::WithParamInterface<Unusable> {};

// Each change would try again; the person hears of it once, until it works.
TEST_P(UnusableCommand, IsReportedOnce) {
  WarningCommand command(Collect(), 60s);
  for (int i = 0; i < 3; ++i) {
    command.Submit(GetParam().line, {});
    command.WaitIdle();
  }
  EXPECT_EQ(CountOf(Reported(), GetParam().reported), 1) << Reported();
  EXPECT_EQ(testing_support::CountLines(Reported()), 1) << Reported();
}

const Unusable kUnusable[] = {
    {"missing_program", "/nonexistent/quentor-warning-program --now",
     "the warning command /nonexistent/quentor-warning-program cannot be started: No such file or directory"},
    {"not_on_path", "quentor-no-such-warning-program", "cannot be started: No such file or directory"},
    {"shell_syntax", "notify-send hot; reboot", "WarnCommand is not run: notify-send hot; reboot ("},
};

INSTANTIATE_TEST_SUITE_P(Lines, UnusableCommand, ::testing::ValuesIn(kUnusable),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
