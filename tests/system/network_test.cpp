// The status service of quentor as whole processes on loopback: each monitor
// on a simulated board and a UDP port of its own, asked by plain datagrams
// and by quenctl.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <ctime>
#include <cstring>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "net/lm_wire.h"
#include "net/server_messages.h"
#include "sim/board.h"
#include "tests/net/udp_peer.h"
#include "tests/platform/temp_folder.h"
#include "tests/system/monitor_test.h"
#include "tests/system/quentor_process.h"

namespace {

using testing_support::QuentorPath;
using testing_support::QuentorProcess;
using testing_support::ReadFile;
using testing_support::TempFolder;
using testing_support::WriteFile;

// The monitor's Japanese text for a failed bind(). One test expects it on standard error exactly
// once, others check that it is absent.
constexpr const char kBindMessage[] = "ソケット関数 bind() に失敗しました。";

std::string QuenctlPath() { return std::string(QUENTOR_BIN_DIR) + "/quenctl"; }

// The flat JSON object that quenctl --json prints: key -> value text.
std::map<std::string, std::string> ParseJson(const std::string& line) {
  // Walks from one opening quote to the next; nothing is unescaped, so keys and values must hold
  // no escaped quotes. In {"CPU":45.5,"time":... the key's quotes are at 1 and 5, the value starts
  // at 7 and ends at the comma at 11, which gives CPU -> 45.5.
  std::map<std::string, std::string> out;
  std::size_t at = 0;
  while ((at = line.find('"', at)) != std::string::npos) {
    const std::size_t keyEnd = line.find('"', at + 1);
    // A quoted text without a colon directly behind it ends the parse; the pairs read so far are
    // still returned.
    if (keyEnd == std::string::npos || keyEnd + 1 >= line.size() || line[keyEnd + 1] != ':') break;
    const std::string key = line.substr(at + 1, keyEnd - at - 1);
    std::size_t v = keyEnd + 2;
    std::string value;
    if (line[v] == '"') {
      const std::size_t end = line.find('"', v + 1);
      value = line.substr(v + 1, end - v - 1);
      // Steps past the closing quote; otherwise the next search would take it for the opening
      // quote of a key.
      at = end + 1;
    } else {
      // A bare value (number, true, false, null) runs up to the comma or the closing brace.
      const std::size_t end = line.find_first_of(",}", v);
      value = line.substr(v, end - v);
      at = end;
    }
    out[key] = value;
  }
  return out;
}

// Starts monitors with the network keys of each test and talks to them through client_ or quenctl.
// The order matters: StartMonitor first, then something that fills in port_ (WaitAnswering, or
// WaitForUdpPort by hand), and only then Ask, Quenctl or Host, which all rely on port_.
class NetworkSystemTest : public testing_support::MonitorTest {
 protected:
  // A monitor with the profile keys given (Version current, so no first-run notes).
  std::unique_ptr<QuentorProcess> StartMonitor(const std::string& keys) {
    // The keys land inside the [QUENTOR] section, so each must be a whole line with its newline.
    // The profile is written anew at each start, so a second monitor in one test does not inherit
    // the keys of the first.
    WriteFile(profile_, "[QUENTOR]\nVersion=1.50\nMonitorTimer=3600\n" + keys);
    // A port the test chose is known at once. With 0 this also forgets the port of an earlier
    // monitor, so that WaitAnswering reads the new one.
    port_ = asked_;
    return StartQuentor("quentor", {"--udp-port", std::to_string(asked_)});
  }
  // Asks Test until the server answers (it starts with the window).
  // address: where the monitor listens (host order), 127.0.0.1 unless NetworkBind says otherwise.
  bool WaitAnswering(QuentorProcess& q, std::uint32_t address = kLoopback) {
    // Reads the port from the process only while it is unknown; if that yields 0 there is nobody
    // to ask.
    if (port_ == 0 && (port_ = q.WaitForUdpPort()) == 0) return false;
    // A datagram sent before the server is ready may be lost, so the Test is repeated, up to 600
    // times with a short wait after each. A monitor that has exited ends the loop early.
    for (int i = 0; i < 600 && q.Running(); ++i) {
      client_.SendTo(port_, {0}, address);
      if (client_.Receive(50)) return true;
    }
    return false;
  }
  // Sends once, without a repeat, so the server must already be answering; an empty result means
  // that no reply came in time.
  std::optional<Datagram> Ask(const Bytes& request) {
    client_.SendTo(port_, request);
    return client_.Receive(10000);
  }
  // Runs quenctl; returns its exit status and standard output.
  int Quenctl(const std::vector<std::string>& args, std::string& out) {
    // Static, so each run in this test program gets output files under a name of its own and never
    // reads those of an earlier run.
    static std::atomic<int> runs{0};
    const std::string name = "quenctl" + std::to_string(runs++);
    QuentorProcess run(QuenctlPath(), args, ns_, folder_.File(name + ".out"), folder_.File(name + ".err"));
    const int status = run.Wait();
    out = run.Out();
    return status;
  }
  // A failed run is recorded but does not stop the test: the output is parsed all the same, and a
  // key that is missing then reads as an empty text in the caller's comparisons.
  std::map<std::string, std::string> QuenctlJson(const std::string& command) {
    std::string out;
    EXPECT_EQ(Quenctl({"--json", "--timeout", "10000", Host(), command}, out), 0) << command;
    return ParseJson(out);
  }
  std::string Host() const { return "127.0.0.1:" + std::to_string(port_); }

  // --udp-port: 0 (the kernel's choice, which the monitor names) unless the
  // test holds a port of its own.
  std::uint16_t asked_ = 0;
  std::uint16_t port_ = 0;  // where the monitor listens, once known
  UdpPeer client_;
};

TEST_F(NetworkSystemTest, GetBeforeTheFirstCycleIsAllZeroAndSucceeds) {
  // The long MonitorWait holds back the first measurement, so the server answers while there are
  // no readings yet.
  auto q = StartMonitor("Network=1\nMonitorWait=600000\n");
  ASSERT_TRUE(WaitAnswering(*q)) << q->Err();
  const auto reply = Ask({1});
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->bytes, Bytes(104, 0));
  auto fields = QuenctlJson("get");
  // The 13 readings plus Running, Warning and time. Those three are set even without a
  // measurement, so they are erased below before the remaining 13 are compared with null.
  ASSERT_EQ(fields.size(), 16u);
  EXPECT_EQ(fields["Running"], "true");
  EXPECT_EQ(fields["Warning"], "false");
  fields.erase("Running");
  fields.erase("Warning");
  fields.erase("time");
  for (const auto& [key, value] : fields) EXPECT_EQ(value, "null") << key << " before the first measurement";
  q->Signal(SIGTERM);
  EXPECT_EQ(q->Wait(), 0);
}

TEST_F(NetworkSystemTest, GetAfterACycleCarriesTheDisplayTexts) {
  auto q = StartMonitor("Network=1\n");
  // The first readings line shows that a cycle is done; a Get sent earlier could still be answered
  // with the zero record.
  ASSERT_TRUE(q->WaitForLines(1)) << q->Err();
  ASSERT_TRUE(WaitAnswering(*q));
  const auto reply = Ask({1});
  ASSERT_TRUE(reply);
  // Must stop the test on a mismatch, because the memcpy below reads sizeof(LMDATA) bytes from the
  // reply.
  ASSERT_EQ(reply->bytes.size(), sizeof(LMDATA));
  LMDATA d;
  std::memcpy(&d, reply->bytes.data(), sizeof d);
  // Compares all 8 bytes, so the padding behind the 4 characters of 45.5 must be zero too; the
  // string comparisons below stop at the first zero.
  EXPECT_EQ(0, std::memcmp(d.CPU, "45.5\0\0\0\0", 8));
  EXPECT_STREQ(d.PWR, "38.0");
  EXPECT_STREQ(d.SYS, "30.0");
  EXPECT_STREQ(d.VID, "2.80");
  EXPECT_STREQ(d.M12V, "-12.02");
  EXPECT_STREQ(d.Fan1, "4500");
  EXPECT_STREQ(d.Fan3, "0");
  // The user's view of the same exchange.
  std::string out;
  ASSERT_EQ(Quenctl({Host(), "get"}, out), 0);
  EXPECT_NE(out.find("CPU   45.5 C\n"), std::string::npos) << out;
  EXPECT_NE(out.find("Fan2  3013 rpm\n"), std::string::npos) << out;
  // --json: every value of the headless readings line, under its name, as a number.
  const auto before = std::chrono::system_clock::now();
  auto json = QuenctlJson("get");
  const auto after = std::chrono::system_clock::now();
  const std::string line = q->Out().substr(0, q->Out().find('\n'));
  std::size_t values = 0;
  // Splits the line at its spaces: CPU=45.5 gives the key CPU, and the text after the equals sign
  // is the value. Behind the last item find returns npos, which min turns into the line's size, so
  // at moves past the end and the loop stops.
  for (std::size_t at = 0; at < line.size();) {
    const std::size_t end = std::min(line.find(' ', at), line.size());
    const std::string item = line.substr(at, end - at);
    const std::string key = item.substr(0, item.find('='));
    EXPECT_EQ(json[key], item.substr(key.size() + 1)) << key;
    ++values;
    at = end + 1;
  }
  EXPECT_EQ(values, 13u) << line;
  EXPECT_EQ(json["CPU"], "45.5") << "a number, not a string";
  EXPECT_EQ(json["Running"], "true");
  EXPECT_EQ(json["Warning"], "false");
  EXPECT_EQ(json.size(), 16u);
  // The time of the answer, RFC 3339 in UTC, within the run of quenctl.
  const std::string time = json["time"];
  // The date, the T and the time take 19 characters and the Z one, which leaves 4 for a point and
  // three digits of fraction.
  ASSERT_EQ(time.size(), 24u) << time;
  std::tm utc{};
  ASSERT_NE(strptime(time.c_str(), "%Y-%m-%dT%H:%M:%S", &utc), nullptr) << time;
  const auto at = std::chrono::system_clock::from_time_t(timegm(&utc));
  // strptime leaves the fraction unread, so the parsed time is cut to its whole second and the
  // lower bound must be cut likewise. With a start at 12:00:00.700 and an answer at 12:00:00.800,
  // the parsed 12:00:00 would otherwise lie before the start.
  EXPECT_GE(at, std::chrono::floor<std::chrono::seconds>(before));
  EXPECT_LE(at, after);
  EXPECT_EQ(time.back(), 'Z');
  q->Signal(SIGTERM);
  EXPECT_EQ(q->Wait(), 0);
}

TEST_F(NetworkSystemTest, CommandsPauseResumeAndSwitchPriority) {
  auto q = StartMonitor("Network=1\nHighMonitor=0\n");
  ASSERT_TRUE(WaitAnswering(*q)) << q->Err();
  // The steps share one monitor, so each expects the state its predecessors left. A command given
  // twice (stop) succeeds again, start and stop leave HighMonitor alone, high and low leave
  // Running alone, and the test steps in between show that the state lasts.
  struct Step {
    const char* command;
    const char* result;
    const char* running;
    const char* highMonitor;
  } steps[] = {
      {"test", "0", "true", "0"},  {"start", "0", "true", "0"}, {"stop", "0", "false", "0"},
      {"stop", "0", "false", "0"}, {"start", "0", "true", "0"}, {"high", "0", "true", "1"},
      {"test", "0", "true", "1"},  {"low", "0", "true", "0"},   {"test", "0", "true", "0"},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.command);
    auto f = QuenctlJson(s.command);
    EXPECT_EQ(f["Version"], "1.50");
    EXPECT_EQ(f["Result"], s.result);
    EXPECT_EQ(f["Running"], s.running);
    EXPECT_EQ(f["HighMonitor"], s.highMonitor);
  }
  q->Signal(SIGTERM);
  EXPECT_EQ(q->Wait(), 0);
}

TEST_F(NetworkSystemTest, NoRequestNoReplyAndRepliesGoToTheSourcePort) {
  auto q = StartMonitor("Network=1\n");
  ASSERT_TRUE(WaitAnswering(*q)) << q->Err();
  // Codes outside the commands, an empty datagram, and a valid code with a byte too many: none may
  // draw a reply.
  const Bytes junk[] = {{6}, {128}, {255}, {}, {0, 0}};
  for (const Bytes& j : junk) {
    SCOPED_TRACE(testing::Message() << j.size() << " bytes");
    ASSERT_TRUE(client_.SendTo(port_, j));
    const auto reply = Ask({0});  // the first reply to come must be this Test's
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->bytes.size(), sizeof(LMSTATUS));
    // Completes the check: had the junk been answered with a status record as well, the size above
    // would still match, but a second datagram would be waiting here.
    EXPECT_FALSE(client_.Receive(0));
  }
  UdpPeer other;
  ASSERT_TRUE(other.SendTo(port_, {1}));
  const auto reply = other.Receive(10000);
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->bytes.size(), sizeof(LMDATA));
  EXPECT_EQ(reply->fromPort, port_);
  EXPECT_FALSE(client_.Receive(0)) << "nothing for the other port";
  q->Signal(SIGTERM);
  EXPECT_EQ(q->Wait(), 0);
}

TEST_F(NetworkSystemTest, NetworkOffLeavesThePortClosed) {
  // The test holds the port from before the start (a port the kernel gave
  // it, nobody else's): a monitor that tried to open it would fail its bind,
  // show the bind message and end with status 1 (the test below).
  UdpPeer holder(0);
  ASSERT_TRUE(holder.Ok());
  // Must be set before StartMonitor, which passes it on as --udp-port.
  asked_ = holder.Port();
  auto q = StartMonitor("Network=0\n");
  ASSERT_TRUE(q->WaitForLines(1)) << q->Err();
  ASSERT_TRUE(q->Running());
  q->Signal(SIGTERM);
  // Standard error is read after the exit, so that messages of the shutdown are covered too.
  EXPECT_EQ(q->Wait(), 0);
  EXPECT_EQ(q->Err().find(kBindMessage), std::string::npos) << q->Err();
  // These words stand both in the line that names the listening port and in the one for a failed
  // start, so their absence rules out both.
  EXPECT_EQ(q->Err().find("UDP port"), std::string::npos) << q->Err();
}

TEST_F(NetworkSystemTest, PortInUseShowsTheBindMessageOnceAndTheMonitorCloses) {
  UdpPeer holder(0);  // a port the kernel gave the test
  ASSERT_TRUE(holder.Ok());
  asked_ = holder.Port();
  auto q = StartMonitor("Network=1\n");
  // The normal shutdown (settings saved, below), and a daemon's failed start:
  // status 1 and the plain cause as the last line.
  EXPECT_EQ(q->Wait(), 1);
  const std::string err = q->Err();
  const std::size_t first = err.find(kBindMessage);
  ASSERT_NE(first, std::string::npos) << err;
  // Searches on from just behind the first hit, so any second showing would be found.
  EXPECT_EQ(err.find(kBindMessage, first + 1), std::string::npos) << "shown once";
  EXPECT_EQ(err.find("select()"), std::string::npos);
  const std::string cause = "quentor: cannot start: UDP port " + std::to_string(port_) +
                            " cannot be bound (another program uses it, or NetworkBind "
                            "names no address of this machine)\n";
  ASSERT_GE(err.size(), cause.size());
  // Compares the tail of the text, so nothing may follow the cause.
  EXPECT_EQ(err.substr(err.size() - cause.size()), cause) << err;
  // Nor may the message about the initialisation of the socket appear, since only the bind failed.
  EXPECT_EQ(err.find("ソケットの初期化"), std::string::npos);
  // StartMonitor writes no NoSave key, so finding one proves that the monitor itself rewrote the
  // profile.
  EXPECT_NE(ReadFile(profile_).find("NoSave="), std::string::npos) << "settings saved at the shutdown";
}

TEST_F(NetworkSystemTest, ClosingWhileTheServerWaitsShowsNothing) {
  auto q = StartMonitor("Network=1\n");
  ASSERT_TRUE(WaitAnswering(*q)) << q->Err();
  const std::string before = q->Err();
  q->Signal(SIGTERM);
  EXPECT_EQ(q->Wait(), 0);
  // Together with the next check this leaves the listening line as the whole of standard error,
  // before and after the stop.
  EXPECT_EQ(q->Err(), before);
  EXPECT_EQ(before, "quentor: the status server listens on UDP port " + std::to_string(port_) + "\n");
  EXPECT_FALSE(client_.Receive(0)) << "nothing sent at the stop";
  UdpPeer probe(port_);
  EXPECT_TRUE(probe.Ok()) << "the port is free after the exit";
}

// QUENTOR_SERVER_COUNTS: the server's own counts of one run, appended at its
// stop, match what the client sent and got.
TEST_F(NetworkSystemTest, TheServersOwnCountsAreWrittenWhenItStops) {
  const std::string counts = folder_.File("counts");
  ::setenv("QUENTOR_SERVER_COUNTS", counts.c_str(), 1);
  // The variable is set just around the start: the monitor gets it with its environment, and
  // processes started later do not.
  auto q = StartMonitor("Network=1\nNetworkAllow=127.0.0.1\n");
  ::unsetenv("QUENTOR_SERVER_COUNTS");
  // WaitAnswering would not do here: it may send several Tests, and each would change the counts
  // expected below.
  ASSERT_NE(port_ = q->WaitForUdpPort(), 0) << q->Err();  // bound: nothing sent is lost
  for (int i = 0; i < 5; ++i) {
    ASSERT_TRUE(client_.SendTo(port_, {1}));
    ASSERT_TRUE(client_.Receive(10000)) << i;
  }
  UdpPeer outsider(0, kSecondLoopback);
  ASSERT_TRUE(outsider.SendTo(port_, {1}));
  // Sent after the outsider's Get, so its answer shows that the server is past that request;
  // stopping at once could leave it unread and uncounted.
  ASSERT_TRUE(client_.SendTo(port_, {0}));
  ASSERT_TRUE(client_.Receive(10000)) << "the Test after the refused Get";
  q->Signal(SIGTERM);
  EXPECT_EQ(q->Wait(), 0);
  // Five Gets, the refused Get and the Test make 7 received; all but the refused one are answered,
  // which makes 6.
  EXPECT_EQ(ReadFile(counts), "received=7 answered=6 unsent=0 refused=1\n");
}

TEST_F(NetworkSystemTest, QuenctlPausesAndResumesARunningMonitor) {
  auto q = StartMonitor("Network=1\n");
  ASSERT_TRUE(q->WaitForLines(1)) << q->Err();
  ASSERT_TRUE(WaitAnswering(*q)) << q->Err();
  std::string out;
  ASSERT_EQ(Quenctl({"--timeout", "10000", Host(), "stop"}, out), 0);
  // The plain output writes the state as 0 or 1, where --json writes false or true.
  EXPECT_NE(out.find("Running      0\n"), std::string::npos) << out;
  ASSERT_EQ(Quenctl({"--timeout", "10000", Host(), "start"}, out), 0);
  EXPECT_NE(out.find("Running      1\n"), std::string::npos) << out;
  // Through another address of the host: the answer comes from that address.
  ASSERT_EQ(Quenctl({"--timeout", "10000", "127.0.0.2:" + std::to_string(port_), "test"}, out), 0);
  q->Signal(SIGTERM);
  EXPECT_EQ(q->Wait(), 0);
}

TEST_F(NetworkSystemTest, OnlyTheAllowedSourceReadsAndControls) {
  auto q = StartMonitor("Network=1\nNetworkAllow=127.0.0.1\nNetworkControl=127.0.0.1\n");
  ASSERT_TRUE(WaitAnswering(*q)) << q->Err();
  UdpPeer refused(0, kSecondLoopback);  // the same host, another source address
  ASSERT_TRUE(refused.Ok());
  for (std::uint8_t code : {0, 1, 3, 5}) {
    ASSERT_TRUE(refused.SendTo(port_, {code}));
    EXPECT_FALSE(refused.Receive(300)) << "code " << int(code);
  }
  // Silence alone would not show that a command was ignored, so the state is asked through the
  // allowed address. The same address then stops the monitor, which proves that control does work.
  auto f = QuenctlJson("test");
  EXPECT_EQ(f["Running"], "true") << "Stop from the refused source changed nothing";
  EXPECT_EQ(f["HighMonitor"], "0");
  f = QuenctlJson("stop");
  EXPECT_EQ(f["Running"], "false") << "the allowed source controls";
  q->Signal(SIGTERM);
  EXPECT_EQ(q->Wait(), 0);
}

TEST_F(NetworkSystemTest, AReaderWhoMayNotControlGetsReadingsButNoControl) {
  // Without NetworkAllow the second loopback address may read; NetworkControl alone keeps it from
  // the commands.
  auto q = StartMonitor("Network=1\nNetworkControl=127.0.0.1\n");
  ASSERT_TRUE(WaitAnswering(*q)) << q->Err();
  UdpPeer reader(0, kSecondLoopback);
  ASSERT_TRUE(reader.SendTo(port_, {1}));
  const auto data = reader.Receive(10000);
  ASSERT_TRUE(data);
  EXPECT_EQ(data->bytes.size(), sizeof(LMDATA));
  ASSERT_TRUE(reader.SendTo(port_, {3}));
  EXPECT_FALSE(reader.Receive(300));
  // The missing reply could hide a Stop that was carried out, so the state is checked as well.
  EXPECT_EQ(QuenctlJson("test")["Running"], "true");
  q->Signal(SIGTERM);
  EXPECT_EQ(q->Wait(), 0);
}

TEST_F(NetworkSystemTest, TheRateHoldsAFloodingSourceWhileAnotherGetsEveryAnswer) {
  auto q = StartMonitor("Network=1\nNetworkRate=2\n");  // a burst of 4, then two a second
  ASSERT_TRUE(WaitAnswering(*q)) << q->Err();
  UdpPeer flood(0, kSecondLoopback);
  UdpPeer other(0, kThirdLoopback);
  const auto start = std::chrono::steady_clock::now();
  int asked = 0;
  for (int i = 1; i <= 120; ++i) {
    ASSERT_TRUE(flood.SendTo(port_, {1}));
    // The other source asks at 40, 80 and 120, three Tests in the middle of the flood, each of
    // which must be answered.
    if (i % 40 == 0) {
      ASSERT_TRUE(other.SendTo(port_, {0}));
      ++asked;
    }
  }
  int answered = 0;
  while (answered < asked && other.Receive(10000)) ++answered;
  EXPECT_EQ(answered, asked);
  int flooded = 0;
  while (flood.Receive(500)) ++flooded;
  // Taken after the last reply was read, so the time covers the whole span in which answers could
  // be earned.
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_GE(flooded, 4);
  // The burst, two for each second and one to spare: after 0.6 seconds 4 + 1.2 + 1 = 6.2, so at
  // most 6 answers.
  EXPECT_LE(flooded, static_cast<int>(4 + 2 * seconds + 1)) << seconds << " s";
  q->Signal(SIGTERM);
  EXPECT_EQ(q->Wait(), 0);
}

TEST_F(NetworkSystemTest, BoundToOneAddressTheMonitorAnswersThereOnly) {
  auto q = StartMonitor("Network=1\nNetworkBind=127.0.0.2\n");
  ASSERT_TRUE(WaitAnswering(*q, kSecondLoopback)) << q->Err();
  ASSERT_TRUE(client_.SendTo(port_, {0}));
  EXPECT_FALSE(client_.Receive(300)) << "nothing on 127.0.0.1";
  UdpPeer first(port_);
  EXPECT_TRUE(first.Ok()) << "127.0.0.1 of the port stays free";
  q->Signal(SIGTERM);
  EXPECT_EQ(q->Wait(), 0);
}

TEST_F(NetworkSystemTest, MalformedAccessValuesAreNamedAndTheServerStaysClosed) {
  // One bad value for each key: a name instead of an address, an octet above 255, a prefix longer
  // than 32 bits, and a word instead of a number.
  const char* cases[] = {"NetworkBind=localhost", "NetworkAllow=10.0.0.300", "NetworkControl=127.0.0.1/40",
                         "NetworkRate=fast"};
  for (const char* line : cases) {
    SCOPED_TRACE(line);
    auto q = StartMonitor("Network=1\n" + std::string(line) + "\n");
    ASSERT_TRUE(q->WaitForLines(1)) << q->Err();  // the monitor runs on, past the server's start
    const std::string err = q->Err();
    EXPECT_NE(err.find("[エラー情報] " + std::string(kMsgAccessSettingsInvalid)), std::string::npos) << err;
    // The message must repeat the profile line as written, for example "quentor: NetworkRate=fast:
    // ", before it gives the reason.
    EXPECT_NE(err.find(std::string("quentor: ") + line + ": "), std::string::npos) << err;
    EXPECT_EQ(err.find(kBindMessage), std::string::npos);
    EXPECT_EQ(err.find("listens on UDP port"), std::string::npos) << "no socket was bound";
    q->Signal(SIGTERM);
    EXPECT_EQ(q->Wait(), 0);
  }
}

// A monitor that answers get with 10 bytes has not answered: quenctl prints
// no data and ends with the status of no reply.
TEST(QuenctlReplyTest, ADatagramShorterThanTheRecordIsNoReply) {
  TempFolder folder;
  UdpPeer monitor;
  ASSERT_TRUE(monitor.Ok());
  std::atomic<bool> stop{false};
  std::atomic<int> requests{0};
  // Plays the monitor while the main thread waits for quenctl. The short Receive lets the loop
  // notice stop soon, and the thread must be joined before the locals it holds by reference go
  // away.
  std::thread answer([&] {
    while (!stop) {
      if (auto request = monitor.Receive(20)) {
        ++requests;
        // Goes back to the port that asked, so the length is what keeps it from counting as a
        // reply.
        monitor.SendTo(request->fromPort, Bytes(10, '7'));
      }
    }
  });
  QuentorProcess run(QuenctlPath(),
                     {"--timeout", "300", "127.0.0.1:" + std::to_string(monitor.Port()), "get"},
                     "quenctl-short", folder.File("get.out"), folder.File("get.err"));
  const int status = run.Wait();
  stop = true;
  answer.join();
  EXPECT_EQ(status, 1) << run.Err();
  EXPECT_EQ(run.Out(), "");
  // One request in all: the short reply does not make quenctl ask again.
  EXPECT_EQ(requests.load(), 1);
}

TEST(QuenctlArgumentsTest, ExitStatusTellsBadArgumentsFromNoReply) {
  TempFolder folder;
  UdpPeer silent;  // bound, never answers
  const std::string silentHost = "127.0.0.1:" + std::to_string(silent.Port());
  // Status 2 stands for arguments quenctl rejects (a missing or unknown command, a port of 0 or
  // above 65535, a timeout that is no number, an unknown option). Status 1 stands for a
  // well-formed call without an answer; a host text that is no valid address, 1.2.3.4.5, belongs
  // there too.
  struct Case {
    std::vector<std::string> args;
    int status;
  } cases[] = {
      {{}, 2},
      {{"127.0.0.1"}, 2},
      {{"127.0.0.1", "reboot"}, 2},
      {{"127.0.0.1:0", "test"}, 2},
      {{"127.0.0.1:70000", "test"}, 2},
      {{"--timeout", "x", "127.0.0.1", "test"}, 2},
      {{"--bogus", "127.0.0.1", "test"}, 2},
      {{"--timeout", "200", silentHost, "test"}, 1},
      {{"--timeout", "200", "1.2.3.4.5", "get"}, 1},
      {{"--help"}, 0},
  };
  int n = 0;
  for (const Case& c : cases) {
    const std::string name = "run" + std::to_string(n++);
    QuentorProcess run(QuenctlPath(), c.args, "quenctl-args", folder.File(name + ".out"),
                       folder.File(name + ".err"));
    EXPECT_EQ(run.Wait(), c.status) << testing::PrintToString(c.args) << ": " << run.Err();
  }
}

}  // namespace
