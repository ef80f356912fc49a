// quenexporter as a whole process: a real Prometheus server scraping it while
// it asks real monitors on simulated boards; its output checked by promtool;
// malformed replies, the targets file, HTTP errors and its command line.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "net/lm_wire.h"
#include "sim/board.h"
#include "tests/plugin/fake_monitor.h"
#include "tests/system/example_board.h"
#include "tests/system/exporter_process.h"
#include "tests/system/monitor_test.h"
#include "tests/system/prometheus_server.h"
#include "tests/system/quentor_process.h"

namespace {

using testing_support::ExporterProcess;
using testing_support::HttpGet;
using testing_support::PrometheusServer;
using testing_support::QuentorProcess;
using testing_support::ReadFile;
using testing_support::WriteFile;

// Runs a shell command line; its exit status and its output (both streams).
std::pair<int, std::string> Shell(const std::string& command) {
  std::string out;
  // popen catches standard output alone. The braces make one group of the whole command line, so
  // 2>&1 adds the error output of each command in it. Redirections inside the command still come
  // first for their own part.
  FILE* pipe = ::popen(("{ " + command + "; } 2>&1").c_str(), "r");
  if (pipe == nullptr) return {-1, out};
  char buffer[4096];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
  const int status = ::pclose(pipe);
  // A shell ended by a signal has no exit status and gives -1, the same as a pipe that could not
  // be opened.
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out};
}

// A plain search, so the braces, quotes and dots of metric lines need no escaping.
bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// A monitor on 127.0.0.1 that answers like a broken one: each request code
// gets the bytes that answer() returns (nothing when empty).
class ScriptedMonitor : public FakeMonitor {
 public:
  using Answer = Bytes (*)(std::uint8_t code);
  explicit ScriptedMonitor(Answer answer)
      : FakeMonitor([answer](UdpPeer& self, const Datagram& d) {
          // A request is a single code byte; other datagrams stay unanswered.
          if (d.bytes.size() != 1) return;
          const Bytes reply = answer(d.bytes[0]);
          if (!reply.empty()) self.SendTo(d.fromPort, reply);
        }) {
    // The tests hand out Target() right after construction, so serving starts here.
    Serve();
  }
  // The same text serves as the exporter's argument and as the target label in its output.
  std::string Target() const { return "127.0.0.1:" + std::to_string(Port()); }
};

// Keeps the monitors and board files of one test. StartMonitor adds to both lists and TearDown
// empties them.
class ExporterSystemTest : public testing_support::MonitorTest {
 protected:
  struct Monitor {
    std::string scenario;
    std::string target;
    std::unique_ptr<QuentorProcess> process;
  };

  void TearDown() override {
    monitors_.clear();
    // A board outlives the programs that used it, so each is removed by path, after the process
    // objects are gone and before the base class cleans up.
    for (const std::string& s : boards_) sim::Board::Remove(s);
    MonitorTest::TearDown();
  }

  // quentor --headless on an example board whose CPU reads cpu, measuring
  // every second, its server on a port the kernel picks.
  Monitor& StartMonitor(const std::string& cpu) {
    // Numbered by the monitors started so far, which keeps the file names of one test apart.
    const std::string name = "monitor" + std::to_string(monitors_.size());
    std::string board = testing_support::kExampleBoard;
    // The section header is part of the search because other sections have a TEMP line too. If the
    // example board's text changed so that this no longer matched, replace would throw instead of
    // leaving the CPU at 45.5.
    const std::string from = "[LM75:0x49]\nTEMP=45.5";
    board.replace(board.find(from), from.size(), "[LM75:0x49]\nTEMP=" + cpu);
    Monitor m;
    m.scenario = folder_.File(name + ".ini");
    WriteFile(m.scenario, board);
    // Noted before the process starts, so TearDown removes the board even when the start fails.
    boards_.push_back(m.scenario);
    // Differs from the scenario's name in case alone (.INI and .ini), so the folder must be on a
    // case-sensitive file system.
    const std::string profile = folder_.File(name + ".INI");
    WriteFile(profile, "[QUENTOR]\nVersion=1.50\nNetwork=1\nMonitorTimer=1\n");
    m.process = std::make_unique<QuentorProcess>(
        testing_support::QuentorPath(),
        std::vector<std::string>{"--headless", "--board", "sim:" + m.scenario, "--profile", profile, "--udp-port",
                                 "0"},
        ns_ + "-" + name, folder_.File(name + ".out"), folder_.File(name + ".err"));
    const std::uint16_t port = m.process->WaitForUdpPort();
    // EXPECT and not ASSERT: the fatal form returns void, which a function returning a reference
    // cannot do.
    EXPECT_NE(port, 0) << m.process->Err();
    m.target = "127.0.0.1:" + std::to_string(port);
    monitors_.push_back(std::move(m));
    // The reference holds until the next StartMonitor, which may move the vector's elements. Tests
    // with several monitors index monitors_ once all are started.
    return monitors_.back();
  }

  std::vector<Monitor> monitors_;
  std::vector<std::string> boards_;
};

TEST_F(ExporterSystemTest, PrometheusScrapesThreeMonitorsOneOfThemStopped) {
  // Three different values, so a reading filed under the wrong target would show.
  const char* const cpus[3] = {"45.5", "52.5", "61.5"};  // as Prometheus prints them
  for (const char* cpu : cpus) StartMonitor(cpu);
  // Each monitor must have measured once before the exporter asks it; otherwise there is no
  // reading to report.
  for (Monitor& m : monitors_) ASSERT_TRUE(m.process->WaitForLines(1)) << m.process->Err();
  // The third one stops answering: its process is stopped, its port stays bound.
  monitors_[2].process->Signal(SIGSTOP);

  ExporterProcess exporter(folder_, "exporter",
                           {"--timeout", "300", monitors_[0].target, monitors_[1].target, monitors_[2].target});
  ASSERT_GT(exporter.Port(), 0) << exporter.Process().Err();
  PrometheusServer prometheus(folder_, exporter.Port());
  ASSERT_TRUE(prometheus.WaitReady()) << prometheus.Process().Err();

  // The order of labels does not matter in a query: the exporter prints target first, this names
  // sensor first.
  const auto cpuQuery = [](const Monitor& m) {
    return "quentor_temp_celsius{sensor=\"CPU\",target=\"" + m.target + "\"}";
  };
  const auto upQuery = [](const Monitor& m) { return "quentor_up{target=\"" + m.target + "\"}"; };
  for (int i = 0; i < 2; ++i) {
    EXPECT_TRUE(prometheus.WaitFor(cpuQuery(monitors_[i]), cpus[i]))
        << monitors_[i].target << " reads " << prometheus.Instant(cpuQuery(monitors_[i])).value_or("nothing");
    // One look is enough here: quentor_up comes from the same scrape as the temperature just seen.
    EXPECT_EQ(prometheus.Instant(upQuery(monitors_[i])), "1");
  }
  EXPECT_TRUE(prometheus.WaitFor(upQuery(monitors_[2]), "0"));
  // A silent monitor has no temperature series at all, neither a zero nor its last value.
  EXPECT_EQ(prometheus.Instant(cpuQuery(monitors_[2])), std::nullopt);
  // Prometheus's own up tells whether the exporter answered; quentor_up tells whether the monitor
  // did.
  EXPECT_EQ(prometheus.Instant("up{job=\"quentor\"}"), "1") << "the scrape itself succeeds";

  // A changed reading: once the monitor has measured it, it shows in the
  // first or second scrape that begins after that.
  Monitor& changed = monitors_[0];
  // quensim changes the shared board, and the running monitor meets the new value at its next
  // measurement. 50.5 is none of the starting values, so it cannot be mistaken for an old reading.
  const auto set = Shell(std::string(QUENTOR_BIN_DIR) + "/quensim '" + changed.scenario + "' set LM75:0x49.TEMP=50.5");
  ASSERT_EQ(set.first, 0) << set.second;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!Contains(changed.process->Out(), "CPU=50.5") && std::chrono::steady_clock::now() < deadline) {
    // The short pause keeps the time taken below close to the moment the monitor printed its line.
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ASSERT_TRUE(Contains(changed.process->Out(), "CPU=50.5")) << changed.process->Out();
  // Wall-clock time, because Prometheus stamps samples in milliseconds since the epoch; the steady
  // clock used for the deadline cannot be compared with them.
  const long long measuredMs = std::chrono::duration_cast<std::chrono::milliseconds>(
                                   std::chrono::system_clock::now().time_since_epoch()).count();
  ASSERT_TRUE(prometheus.WaitFor(cpuQuery(changed), "50.5"));
  const auto samples = prometheus.Samples(cpuQuery(changed) + "[5m]");
  std::vector<std::string> after;  // the values of the scrapes begun after the measurement
  for (const auto& [ms, value] : samples) {
    if (ms > measuredMs) after.push_back(value);
  }
  ASSERT_FALSE(after.empty());
  // The number of scrapes that still showed the old value. With 45.5, 50.5 it is 1 and passes;
  // with 45.5, 45.5, 50.5 it is 2 and fails.
  const std::size_t first = std::find(after.begin(), after.end(), "50.5") - after.begin();
  EXPECT_LT(first, 2u) << "scrapes after the change: " << testing::PrintToString(after);

  // A stopped process does not act on SIGTERM, so it is set running again before TearDown ends it.
  monitors_[2].process->Signal(SIGCONT);
  exporter.Process().Signal(SIGTERM);
  EXPECT_EQ(exporter.Process().Wait(), 0) << exporter.Process().Err();
}

TEST_F(ExporterSystemTest, MalformedRepliesNeverBreakTheOutput) {
  // Test answered with a version text that needs escaping, Get with 104
  // bytes of junk.
  ScriptedMonitor junk([](std::uint8_t code) {
    Bytes status(sizeof(LMSTATUS), 0);
    // The version text is the digit 9 and a quote, ended by the zero that follows.
    status[0] = '9';
    status[1] = '"';
    return code == 0 ? status : Bytes(sizeof(LMDATA), 0xff);
  });
  // Readings with "*", a number without its zero byte, and the rest empty.
  ScriptedMonitor odd([](std::uint8_t code) {
    if (code == 0) {
      Bytes status(sizeof(LMSTATUS), 0);
      // Five bytes, so the text's closing zero is copied as well.
      std::memcpy(status.data(), "1.50", 5);
      status[6] = 1;
      return status;
    }
    Bytes b(sizeof(LMDATA), 0);
    // Each reading is a text field of 8 bytes: CPU at 0, PWR at 8, SYS at 16. PWR fills its field
    // without a zero, so a reader that ran on past the field would give 123456783 instead of
    // 12345678.
    b[0] = '*';
    std::memcpy(&b[8], "12345678", 8);
    b[16] = '3';
    return b;
  });
  // A reply longer than any record, which the client cannot read, and records
  // shorter than asked for, which are no replies.
  ScriptedMonitor longer([](std::uint8_t) { return Bytes(300, '1'); });
  ScriptedMonitor shorter([](std::uint8_t code) { return Bytes(code == 0 ? 8 : 24, '1'); });
  // A sound monitor next to the broken ones, to show that their replies do not spoil its readings.
  Monitor& real = StartMonitor("45.5");
  ASSERT_TRUE(real.process->WaitForLines(1)) << real.process->Err();

  ExporterProcess exporter(folder_, "exporter", {"--timeout", "300", junk.Target(), odd.Target(), longer.Target(),
                                                 shorter.Target(), real.target});
  ASSERT_GT(exporter.Port(), 0) << exporter.Process().Err();
  const testing_support::HttpAnswer m = exporter.Metrics();
  ASSERT_EQ(m.status, 200);
  EXPECT_EQ(m.contentType, "text/plain; version=0.0.4; charset=utf-8");
  const std::string& t = m.body;
  // Up although its data is junk: the reply to Test had the right size. The readings of 0xff bytes
  // are left out instead.
  EXPECT_TRUE(Contains(t, "quentor_up{target=\"" + junk.Target() + "\"} 1\n")) << t;
  // The text stops after the target, so it would match any sensor of it.
  EXPECT_FALSE(Contains(t, "quentor_temp_celsius{target=\"" + junk.Target()));
  // On the page the version reads 9\" with the quote escaped; the further backslashes belong to
  // the C++ literal.
  EXPECT_TRUE(Contains(t, "quentor_info{target=\"" + junk.Target() + "\",version=\"9\\\"\",high_monitor=\"0\"} 1\n"));
  EXPECT_TRUE(Contains(t, "quentor_running{target=\"" + odd.Target() + "\"} 1\n"));
  EXPECT_FALSE(Contains(t, "quentor_temp_celsius{target=\"" + odd.Target() + "\",sensor=\"CPU\"}"));
  EXPECT_TRUE(Contains(t, "quentor_temp_celsius{target=\"" + odd.Target() + "\",sensor=\"PWR\"} 12345678\n"));
  EXPECT_TRUE(Contains(t, "quentor_temp_celsius{target=\"" + odd.Target() + "\",sensor=\"SYS\"} 3\n"));
  // Empty fields give no line. A 0 here would claim that the fans stand still.
  EXPECT_FALSE(Contains(t, "quentor_fan_rpm{target=\"" + odd.Target()));
  EXPECT_TRUE(Contains(t, "quentor_up{target=\"" + longer.Target() + "\"} 0\n"));
  // The monitor was asked, so the 0 above comes from its unusable reply and not from a request
  // that was never sent.
  EXPECT_GT(longer.Requests(), 0);
  EXPECT_TRUE(Contains(t, "quentor_up{target=\"" + shorter.Target() + "\"} 0\n"));
  EXPECT_GT(shorter.Requests(), 0);
  EXPECT_TRUE(Contains(t, "quentor_temp_celsius{target=\"" + real.target + "\",sensor=\"CPU\"} 45.5\n"));

  WriteFile(folder_.File("metrics.txt"), t);
  const auto check = Shell("promtool check metrics < '" + folder_.File("metrics.txt") + "'");
  EXPECT_EQ(check.first, 0) << check.second;
  // promtool can remark on style and still exit with 0. Shell returns both streams, so an empty
  // text rules out remarks as well.
  EXPECT_EQ(check.second, "") << "promtool's remarks";
  EXPECT_TRUE(exporter.Process().Running());
}

TEST_F(ExporterSystemTest, TargetsFileIsRereadWhenItChanges) {
  // Replies of the right size with nothing in them: enough to count as up. The lambda captures
  // nothing, so it converts to the function pointer.
  const ScriptedMonitor::Answer zeros = [](std::uint8_t code) {
    return code == 0 ? Bytes(sizeof(LMSTATUS), 0) : Bytes(sizeof(LMDATA), 0);
  };
  ScriptedMonitor a(zeros);
  ScriptedMonitor b(zeros);
  const std::string file = folder_.File("targets");
  WriteFile(file, "# the fleet\n" + a.Target() + "\nnot a target\n");
  ExporterProcess exporter(folder_, "exporter", {"--targets", file, "--timeout", "300"});
  ASSERT_GT(exporter.Port(), 0) << exporter.Process().Err();
  const std::string first = exporter.Metrics().body;
  EXPECT_TRUE(Contains(first, "quentor_up{target=\"" + a.Target() + "\"} 1\n")) << first;
  // The comment and the bad line are not counted as targets.
  EXPECT_TRUE(Contains(first, "quentor_exporter_targets 1\n"));
  EXPECT_TRUE(Contains(exporter.Process().Err(), "line 3: not HOST[:PORT]")) << exporter.Process().Err();

  // Replaced the way configuration tools do it: a new file renamed over it.
  WriteFile(file + ".new", b.Target() + "\n");
  ASSERT_EQ(std::rename((file + ".new").c_str(), file.c_str()), 0);
  // The first request after the rename must already show the new list; there is no waiting here.
  const std::string second = exporter.Metrics().body;
  EXPECT_FALSE(Contains(second, a.Target())) << second;
  EXPECT_TRUE(Contains(second, "quentor_up{target=\"" + b.Target() + "\"} 1\n")) << second;
  // The page at / lists the current targets.
  const testing_support::HttpAnswer index = HttpGet(exporter.Port(), "/");
  EXPECT_EQ(index.status, 200);
  EXPECT_TRUE(Contains(index.body, "<li>" + b.Target() + "</li>")) << index.body;
  EXPECT_TRUE(Contains(index.body, "href=\"/metrics\""));
}

TEST_F(ExporterSystemTest, BadRequestsGetTheLibrarysErrorsAndServingGoesOn) {
  // No targets at all is allowed: the exporter starts and reports 0 of them below.
  ExporterProcess exporter(folder_, "exporter", {});
  ASSERT_GT(exporter.Port(), 0) << exporter.Process().Err();
  EXPECT_EQ(HttpGet(exporter.Port(), "/nothing").status, 404);
  // HttpGet sends GET requests, so the POST needs a client of its own.
  httplib::Client client("127.0.0.1", exporter.Port());
  const httplib::Result post = client.Post("/metrics", "x", "text/plain");
  // True for any HTTP answer, even an error; false would mean that the connection failed.
  ASSERT_TRUE(post);
  EXPECT_GE(post->status, 400);
  // A request line that is no HTTP at all, then a connection that says nothing.
  const auto raw = Shell("printf 'GARBAGE\\r\\n\\r\\n' | timeout 10 bash -c 'exec 3<>/dev/tcp/127.0.0.1/" +
                         std::to_string(exporter.Port()) + "; cat >&3; cat <&3'");
  // bash is named explicitly because /dev/tcp is its own feature and popen's shell may be another.
  // The second cat reads until the server closes the connection, and timeout ends the wait after
  // 10 seconds if it does not.
  EXPECT_TRUE(Contains(raw.second, "HTTP/1.1 400")) << raw.second;
  const testing_support::HttpAnswer m = exporter.Metrics();
  EXPECT_EQ(m.status, 200);
  EXPECT_TRUE(Contains(m.body, "quentor_exporter_targets 0\n")) << m.body;
  EXPECT_TRUE(exporter.Process().Running());
}

TEST_F(ExporterSystemTest, CommandLineManners) {
  const std::string exe = testing_support::QuenexporterPath();
  // With the error output dropped, the text can come from standard output alone, where requested
  // help belongs.
  const auto help = Shell(exe + " --help 2>/dev/null");
  EXPECT_EQ(help.first, 0);
  // rfind with position 0 can match at the start alone, so this tests for a prefix.
  EXPECT_EQ(help.second.rfind("usage: quenexporter --listen ADDR:PORT", 0), 0u) << help.second;
  const auto version = Shell(exe + " --version");
  EXPECT_EQ(version.first, 0);
  EXPECT_EQ(version.second, "quenexporter (QUENTOR) " + std::string(LM_VERSION_TEXT) + "\n");
  // The order of the redirections matters: errors first take over the pipe, then standard output
  // is discarded. What arrives is the error text alone.
  const auto bad = Shell(exe + " --listen 127.0.0.1:0 --bogus 2>&1 >/dev/null");
  EXPECT_EQ(bad.first, 2);
  EXPECT_EQ(bad.second.rfind("quenexporter: unknown option '--bogus'\nusage: quenexporter", 0), 0u) << bad.second;

  // The address is taken: status 1 and one plain line with the system's reason.
  ExporterProcess first(folder_, "first", {});
  // This exporter stays alive and holds its port while the second one tries to take it.
  ASSERT_GT(first.Port(), 0);
  const auto busy = Shell(exe + " --listen 127.0.0.1:" + std::to_string(first.Port()));
  // 1 is a failure at run time, apart from the 2 for a wrong command line above.
  EXPECT_EQ(busy.first, 1);
  EXPECT_EQ(busy.second, "quenexporter: cannot listen on 127.0.0.1:" + std::to_string(first.Port()) +
                             ": " + std::strerror(EADDRINUSE) + "\n");
  first.Process().Signal(SIGINT);
  // SIGINT is a normal end with status 0, just as SIGTERM is in the Prometheus test.
  EXPECT_EQ(first.Process().Wait(), 0);
}

}  // namespace
