// Whole headless monitors on simulated boards whose readings the test
// changes: desktop notifications to a notification server of the test's own
// on a private session bus, the warning command, a command that hangs while
// the measurement goes on, and WarnDelay and WarnHysteresis shaping the
// warning of the whole monitor.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "monitor/warning_alerts.h"
#include "monitor/warnings.h"
#include "net/lm_wire.h"
#include "sim/board.h"
#include "tests/alerts/session_bus.h"
#include "tests/alerts/wait_for.h"
#include "tests/net/udp_peer.h"
#include "tests/system/monitor_test.h"

namespace {

using testing_support::CountLines;
using testing_support::CountOf;
using testing_support::PidIn;
using testing_support::ProcessGone;
using testing_support::QuentorProcess;
using testing_support::ReadFile;
using testing_support::SessionBus;
using testing_support::WaitFor;
using testing_support::WriteFile;

// How the notification server records a body or a summary.
std::string Escaped(const std::string& text) {
  std::string out;
  for (const char c : text) out += c == '\n' ? std::string("\\n") : std::string(1, c);
  return out;
}

std::string Field(const std::string& call, const std::string& name) {
  const std::size_t at = call.find(name + "=");
  if (at == std::string::npos) return "<none>";
  const std::size_t from = at + name.size() + 1;
  return call.substr(from, call.find('\t', from) - from);
}

class MonitorAlertsTest : public testing_support::MonitorTest {
 protected:
  // quentor --headless on the test's board with the profile's [QUENTOR] lines
  // (measuring every second) and extra environment.
  std::unique_ptr<QuentorProcess> Start(const std::string& settings, const std::vector<std::string>& env,
                                        const std::vector<std::string>& extraArgs = {}) {
    WriteFile(profile_, "[QUENTOR]\nVersion=1.50\nMonitorTimer=1\n" + settings);
    std::vector<std::string> args = {"--headless", "--board", "sim:" + scenario_, "--profile", profile_};
    args.insert(args.end(), extraArgs.begin(), extraArgs.end());
    auto p = std::make_unique<QuentorProcess>(testing_support::QuentorPath(), args, ns_, folder_.File("quentor.out"),
                                              folder_.File("quentor.err"), std::nullopt, env);
    EXPECT_TRUE(p->Started());
    return p;
  }
  void SetBoard(const std::vector<std::string>& values) {
    std::string error;
    if (!board_) board_ = sim::Board::Open(scenario_, error);
    ASSERT_TRUE(board_) << error;
    ASSERT_TRUE(board_->Set(values, error)) << error;
  }
  // Waits for n more readings lines than standard output has now.
  static bool MoreLines(QuentorProcess& p, int n) { return p.WaitForLines(CountLines(p.Out()) + n); }

  std::shared_ptr<sim::Board> board_;
};

TEST_F(MonitorAlertsTest, NotificationsFollowTheConditionsAndReplaceEachOther) {
  SessionBus bus(folder_);
  ASSERT_FALSE(bus.Environment().empty()) << bus.Daemon().Err();
  ASSERT_TRUE(bus.StartNotificationServer());
  auto quentor = Start("WarnNotify=1\n", {bus.Environment()});
  ASSERT_TRUE(quentor->WaitForLines(2)) << quentor->Err();
  EXPECT_TRUE(bus.Calls().empty());

  SetBoard({"LM75:0x49.TEMP=70.0"});
  ASSERT_TRUE(WaitFor([&] { return bus.Calls().size() == 1; })) << quentor->Err();
  const std::string first = bus.Calls()[0];
  EXPECT_EQ(Field(first, "replaces"), "0");
  EXPECT_EQ(Field(first, "urgency"), "2");  // critical
  EXPECT_EQ(Field(first, "body"), Escaped(ComposeWarning(kWarnCpuHot)));
  // The same condition on the next cycles: nothing more.
  ASSERT_TRUE(MoreLines(*quentor, 3));
  EXPECT_EQ(bus.Calls().size(), 1u);

  // A new condition: the notification shown is replaced.
  SetBoard({"LM75:0x48.TEMP=65.0"});
  ASSERT_TRUE(WaitFor([&] { return bus.Calls().size() == 2; })) << quentor->Err();
  EXPECT_EQ(Field(bus.Calls()[1], "replaces"), Field(first, "id"));
  EXPECT_EQ(Field(bus.Calls()[1], "urgency"), "2");
  EXPECT_EQ(Field(bus.Calls()[1], "body"), Escaped(ComposeWarning(kWarnCpuHot | kWarnPwrHot)));

  // One of them ends: no notification; both end: one "cleared", replacing it.
  SetBoard({"LM75:0x49.TEMP=40.0"});
  ASSERT_TRUE(MoreLines(*quentor, 2));
  EXPECT_EQ(bus.Calls().size(), 2u);
  SetBoard({"LM75:0x48.TEMP=38.0"});
  ASSERT_TRUE(WaitFor([&] { return bus.Calls().size() == 3; })) << quentor->Err();
  EXPECT_EQ(Field(bus.Calls()[2], "replaces"), Field(first, "id"));
  EXPECT_EQ(Field(bus.Calls()[2], "urgency"), "1");
  EXPECT_EQ(Field(bus.Calls()[2], "body"), Escaped(ClearedText()));
  ASSERT_TRUE(MoreLines(*quentor, 2));
  EXPECT_EQ(bus.Calls().size(), 3u);
  EXPECT_EQ(quentor->Err().find("desktop notifications"), std::string::npos) << quentor->Err();
}

TEST_F(MonitorAlertsTest, WithoutWarnNotifyNothingIsSent) {
  SessionBus bus(folder_);
  ASSERT_TRUE(bus.StartNotificationServer());
  auto quentor = Start("WarnCPUTemp=40\n", {bus.Environment()});
  ASSERT_TRUE(quentor->WaitForError("CPU温度が高温になっています。")) << quentor->Err();
  ASSERT_TRUE(MoreLines(*quentor, 2));
  EXPECT_TRUE(bus.Calls().empty());
}

struct Unreachable {
  const char* name;
  bool bus;            // a session bus runs (but no notification server on it)
  const char* reason;  // in the one line on standard error
};

class NoNotifications : public MonitorAlertsTest, public ::testing::WithParamInterface<Unreachable> {};

// No server or no bus: one line per run, and the box comes all the same on
// every warning.
TEST_P(NoNotifications, OneLineAndTheBoxStillComes) {
  SessionBus bus(folder_);
  const std::string env = GetParam().bus ? bus.Environment()
                                         : "DBUS_SESSION_BUS_ADDRESS=unix:path=" + folder_.File("no-bus");
  ASSERT_FALSE(env.empty());
  auto quentor = Start("WarnNotify=1\nWarnCPUTemp=40\n", {env});
  ASSERT_TRUE(quentor->WaitForError("desktop notifications cannot be shown")) << quentor->Err();
  ASSERT_TRUE(quentor->WaitForError("CPU温度が高温になっています。")) << quentor->Err();
  // The warning ends and comes back: a second box, no second line.
  SetBoard({"LM75:0x49.TEMP=30.0"});
  ASSERT_TRUE(quentor->WaitForError("the warning has cleared")) << quentor->Err();
  SetBoard({"LM75:0x49.TEMP=45.5"});
  ASSERT_TRUE(WaitFor([&] { return CountOf(quentor->Err(), "CPU温度が高温になっています。") == 2; }))
      << quentor->Err();
  ASSERT_TRUE(MoreLines(*quentor, 1));
  const std::string err = quentor->Err();
  EXPECT_EQ(CountOf(err, "desktop notifications cannot be shown"), 1) << err;
  EXPECT_NE(err.find(GetParam().reason), std::string::npos) << err;
}

const Unreachable kUnreachable[] = {
    {"no_server", true, "no notification server on the session bus"},
    {"no_bus", false, "no session bus"},
};

INSTANTIATE_TEST_SUITE_P(Cases, NoNotifications, ::testing::ValuesIn(kUnreachable),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(MonitorAlertsTest, TheCommandRunsOncePerChangeWithTheReadings) {
  const std::string runs = folder_.File("runs");
  auto quentor = Start("WarnCommand=/bin/sh -c \"echo \\$QUENTOR_EVENT \\$QUENTOR_CONDITIONS/\\$QUENTOR_CPU/"
                       "\\$QUENTOR_FAN3/\\$QUENTOR_M12V >> " + runs + "\"\nWarnFan3=1\n",
                       {});
  // Fan 3 of the example board stands still from the start.
  ASSERT_TRUE(WaitFor([&] { return ReadFile(runs) == "warning fan3/45.5/0/-12.02\n"; })) << quentor->Err();
  ASSERT_TRUE(MoreLines(*quentor, 3));
  EXPECT_EQ(CountLines(ReadFile(runs)), 1);
  SetBoard({"LM75:0x49.TEMP=61.0"});
  ASSERT_TRUE(WaitFor([&] { return CountLines(ReadFile(runs)) == 2; })) << quentor->Err();
  SetBoard({"LM75:0x49.TEMP=45.5", "LM78.FAN3=75"});
  ASSERT_TRUE(WaitFor([&] { return CountLines(ReadFile(runs)) == 3; })) << quentor->Err();
  ASSERT_TRUE(MoreLines(*quentor, 2));
  EXPECT_EQ(ReadFile(runs),
            "warning fan3/45.5/0/-12.02\nwarning cpu fan3/61.0/0/-12.02\ncleared /45.5/4500/-12.02\n");
  EXPECT_EQ(CountOf(quentor->Err(), "/bin/sh ended with status 0"), 3) << quentor->Err();
}

TEST_F(MonitorAlertsTest, AHangingCommandIsKilledWhileTheMeasurementGoesOn) {
  const std::string pid = folder_.File("pid");
  const std::string history = folder_.File("history.log");
  auto quentor = Start("WarnCPUTemp=40\nLogFile=" + history + "\nWarnCommand=/bin/sh -c \"echo \\$\\$ > " + pid +
                           "; exec sleep 600\"\n",
                       {"QUENTOR_WARNCOMMAND_LIMIT_MS=12000"});
  ASSERT_TRUE(WaitFor([&] { return PidIn(pid) > 0; })) << quentor->Err();
  // Three measurements logged while the command is still running...
  const int started = CountLines(ReadFile(history));
  ASSERT_TRUE(WaitFor([&] { return CountLines(ReadFile(history)) >= started + 3; })) << quentor->Err();
  EXPECT_FALSE(ProcessGone(PidIn(pid)));
  EXPECT_EQ(quentor->Err().find("was killed"), std::string::npos) << quentor->Err();
  // ...then it is killed at its limit, and the measurement goes on.
  ASSERT_TRUE(quentor->WaitForError("/bin/sh did not end within 12 s and was killed")) << quentor->Err();
  const int after = CountLines(ReadFile(history));
  // The cycles went on all through the run: of the twelve measurements (one a
  // second) in the twelve seconds of the limit, at least half were logged, a
  // margin for a loaded machine. A measurement that waited for the command,
  // or stalled for most of its run, logs a few at most.
  EXPECT_GE(after - started, 6) << ReadFile(history);
  EXPECT_TRUE(WaitFor([&] { return ProcessGone(PidIn(pid)); }));
  EXPECT_TRUE(WaitFor([&] { return CountLines(ReadFile(history)) >= after + 1; }));
  EXPECT_TRUE(quentor->Running());
}

constexpr const char kCpuHot[] = "CPU温度が高温になっています。";
constexpr const char kCleared[] = "quentor: the warning has cleared";

// The CPU text of each complete readings line on standard output, one per
// measurement.
std::vector<std::string> CpuReadings(const std::string& out) {
  std::vector<std::string> values;
  for (std::size_t at = 0, end; (end = out.find('\n', at)) != std::string::npos; at = end + 1) {
    const std::string line = out.substr(at, end - at);
    if (line.rfind("CPU=", 0) == 0) values.push_back(line.substr(4, line.find(' ') - 4));
  }
  return values;
}

// The whole monitor with WarnDelay and WarnHysteresis: the warning state of
// each cycle (its lines on standard error, the UDP Warning byte) follows the
// shaped condition, not the reading of the cycle alone.
class ShapedWarningTest : public MonitorAlertsTest {
 protected:
  void SetUp() override {
    MonitorAlertsTest::SetUp();
    quentor_ = Start("WarnCPUTemp=60\nWarnDelay=3\nWarnHysteresis=2\nNetwork=1\nNetworkBind=127.0.0.1\n", {},
                     {"--udp-port", "0"});
    ASSERT_NE(port_ = quentor_->WaitForUdpPort(), 0) << quentor_->Err();
    ASSERT_TRUE(quentor_->WaitForLines(1)) << quentor_->Err();
  }
  std::vector<std::string> Readings() const { return CpuReadings(quentor_->Out()); }
  // Waits until a measurement from index from on read value and `after` more
  // measurements followed it (so the check of its cycle is done).
  bool WaitForReading(std::size_t from, const std::string& value, std::size_t after = 0) {
    return WaitFor([&] {
      const auto readings = Readings();
      for (std::size_t i = from; i < readings.size(); ++i) {
        if (readings[i] == value) return readings.size() >= i + 1 + after;
      }
      return !quentor_->Running();
    }) && quentor_->Running();
  }
  // The Warning byte of the Test answer: the state of the latest check.
  int WarningByte() {
    client_.SendTo(port_, {0});
    const auto reply = client_.Receive(10000);
    if (!reply || reply->bytes.size() != sizeof(LMSTATUS)) return -1;
    return reply->bytes[offsetof(LMSTATUS, Warning)];
  }
  int Count(const std::string& text) const { return CountOf(quentor_->Err(), text); }

  std::unique_ptr<QuentorProcess> quentor_;
  std::uint16_t port_ = 0;
  UdpPeer client_;
};

// Threshold 60, WarnDelay=3, WarnHysteresis=2 (the example board's CPU reads 45.5).
TEST_F(ShapedWarningTest, TheWarningBeginsAfterTheDelayAndEndsBelowTheHysteresis) {
  ASSERT_EQ(WarningByte(), 0);
  // Fewer than three readings at the threshold or above, then 59 (between
  // the two limits): no warning. The test changes the reading within two
  // cycles of seeing 61; should it be held up longer, three readings of 61
  // begin the warning rightly, and the run is tried again.
  bool shortRun = false;
  for (int attempt = 0; attempt < 3 && !shortRun; ++attempt) {
    const std::size_t from = Readings().size();
    const int warned = Count(kCpuHot);
    SetBoard({"LM75:0x49.TEMP=61.0"});
    ASSERT_TRUE(WaitForReading(from, "61.0")) << quentor_->Err();
    SetBoard({"LM75:0x49.TEMP=59.0"});
    ASSERT_TRUE(WaitForReading(from, "59.0", 2)) << quentor_->Err();
    const auto readings = Readings();
    const auto hot = std::count(readings.begin() + static_cast<std::ptrdiff_t>(from), readings.end(), "61.0");
    if (hot < 3) {
      shortRun = true;
      ASSERT_EQ(Count(kCpuHot), warned) << hot << " readings of 61.0\n" << quentor_->Err();
      ASSERT_EQ(WarningByte(), 0);
    } else {
      SetBoard({"LM75:0x49.TEMP=45.5"});
      ASSERT_TRUE(WaitForReading(Readings().size(), "45.5", 1)) << quentor_->Err();
    }
  }
  ASSERT_TRUE(shortRun) << "the reading was never changed within two cycles";

  // 61 held: the warning begins at the third reading of it, not before.
  const std::size_t from = Readings().size();
  const int warned = Count(kCpuHot);
  SetBoard({"LM75:0x49.TEMP=61.0"});
  ASSERT_TRUE(WaitFor([&] { return Count(kCpuHot) > warned; })) << quentor_->Err();
  const auto readings = Readings();
  EXPECT_GE(std::count(readings.begin() + static_cast<std::ptrdiff_t>(from), readings.end(), "61.0"), 3)
      << quentor_->Out();
  EXPECT_EQ(WarningByte(), 1);

  // 59 and 58.0 (not below 60 - 2) keep it; 57.5 ends it.
  const int cleared = Count(kCleared);
  for (const char* keeps : {"59.0", "58.0"}) {
    SCOPED_TRACE(keeps);
    const std::size_t at = Readings().size();
    SetBoard({std::string("LM75:0x49.TEMP=") + keeps});
    ASSERT_TRUE(WaitForReading(at, keeps, 2)) << quentor_->Err();
    EXPECT_EQ(Count(kCleared), cleared) << quentor_->Err();
    EXPECT_EQ(WarningByte(), 1);
  }
  const std::size_t at = Readings().size();
  SetBoard({"LM75:0x49.TEMP=57.5"});
  ASSERT_TRUE(WaitFor([&] { return Count(kCleared) > cleared; })) << quentor_->Err();
  EXPECT_EQ(Readings().back(), "57.5");
  ASSERT_TRUE(WaitForReading(at, "57.5", 1)) << quentor_->Err();
  EXPECT_EQ(WarningByte(), 0);
  EXPECT_EQ(Count(kCpuHot), warned + 1) << quentor_->Err();
  EXPECT_EQ(Count(kCleared), cleared + 1) << quentor_->Err();
}

struct UnusableCommand {
  const char* name;
  const char* command;
  const char* reported;
};

class CommandThatCannotRun : public MonitorAlertsTest, public ::testing::WithParamInterface<UnusableCommand> {};

// A command line that cannot be split is said at the first measurement, a
// program that cannot be started at its first run: once each, through a
// warning, its end and the next warning; the warnings go on without it.
TEST_P(CommandThatCannotRun, IsReportedOnce) {
  auto quentor = Start(std::string("WarnCommand=") + GetParam().command + "\nWarnFan3=1\n", {});
  ASSERT_TRUE(quentor->WaitForError(GetParam().reported)) << quentor->Err();
  SetBoard({"LM78.FAN3=75"});
  ASSERT_TRUE(quentor->WaitForError("the warning has cleared")) << quentor->Err();
  SetBoard({"LM78.FAN3=255"});
  ASSERT_TRUE(WaitFor([&] { return CountOf(quentor->Err(), "Fan3が停止しています。") == 2; })) << quentor->Err();
  ASSERT_TRUE(MoreLines(*quentor, 1));
  EXPECT_EQ(CountOf(quentor->Err(), GetParam().reported), 1) << quentor->Err();
  EXPECT_EQ(CountOf(quentor->Err(), "ended with status"), 0) << quentor->Err();
}

const UnusableCommand kUnusableCommands[] = {
    {"malformed", "notify-send hot; reboot", "quentor: WarnCommand is not run: notify-send hot; reboot ("},
    {"missing", "/nonexistent/quentor-alert --now",
     "quentor: the warning command /nonexistent/quentor-alert cannot be started: No such file or directory"},
};

INSTANTIATE_TEST_SUITE_P(Cases, CommandThatCannotRun, ::testing::ValuesIn(kUnusableCommands),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
