// A gate killed under a reading monitor: the reads that do not reach it are
// no measurement. The fields show "*" in the readings line, the history log
// and the UDP record, no warning is raised for them (the 0xFF of a dead
// connection would read as 255 degrees and stopped fans), the loss is said
// once, and the monitor reads the board again through the next gate.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#include "net/lm_wire.h"
#include "tests/gate/gate_test.h"
#include "tests/net/udp_peer.h"
#include "tests/system/example_board.h"

namespace {

using testing_support::GateTest;
using testing_support::ReadFile;

constexpr const char kNoReadingsLine[] =
    "CPU=* PWR=* SYS=* Fan1=* Fan2=* Fan3=* VID=* VTT=* 3.3V=* +5V=* -5V=* +12V=* -12V=*\n";
constexpr const char kNoReadingsHistory[] = "* * * * * * * * * *\n";
// The example board's history line: CPU PWR SYS and the seven voltages.
constexpr const char kBoardHistory[] = "45.5 38.0 30.0 2.80 1.50 3.30 5.01 -4.99 12.00 -12.02\n";

int Lines(const std::string& text) { return static_cast<int>(std::count(text.begin(), text.end(), '\n')); }

std::string LastLine(const std::string& text) {
  if (text.empty()) return "";
  const std::size_t before = text.rfind('\n', text.size() - 2);
  return before == std::string::npos ? text : text.substr(before + 1);
}

// The thirteen fields of a Get reply, each as the text before its zero bytes.
std::vector<std::string> Fields(const Datagram& reply) {
  std::vector<std::string> fields;
  for (std::size_t at = 0; at + 8 <= reply.bytes.size(); at += 8) {
    const char* field = reinterpret_cast<const char*>(reply.bytes.data() + at);
    fields.emplace_back(field, strnlen(field, 8));
  }
  return fields;
}

class GateLost : public GateTest {
 protected:
  // Waits until a Get answers with fields that satisfy done; the last reply
  // stays in reply_.
  template <typename Done>
  bool WaitForRecord(Done done, std::chrono::seconds limit = std::chrono::seconds(30)) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
      client_.SendTo(port_, {1});
      if (auto reply = client_.Receive(200)) {
        reply_ = Fields(*reply);
        if (reply->bytes.size() == sizeof(LMDATA) && done(reply_)) return true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  }
  // Waits until the history log's last line is line.
  bool WaitForHistory(const std::string& line, std::chrono::seconds limit = std::chrono::seconds(30)) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
      if (LastLine(ReadFile(history_)) == line) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  }

  UdpPeer client_;
  std::uint16_t port_ = 0;  // the member's status server, once it names it
  std::string history_;
  std::vector<std::string> reply_;
};

TEST_F(GateLost, AKilledGateGivesNoReadingsAndNoWarningUntilTheNextOneAnswers) {
  ASSERT_TRUE(StartGate()) << GateLog();
  history_ = folder_.File("member/history.log");
  // Limits that 0xFF taken for values would reach: SYS 255 degrees, fans at
  // 0 rpm. The example board's own fan 3 stands still, so it is not watched.
  const std::string profile = std::string("[QUENTOR]\nVersion=1.50\nMonitorTimer=1\nNetwork=1\n") +
                              "WarnFan1=1\nWarnFan2=1\nLogDateTime=0\nLogFile=" + history_ + "\n";
  auto member =
      StartMonitorAs("member", Member(65534), profile, {"--udp-port", "0"});
  ASSERT_NE(port_ = member->WaitForUdpPort(), 0) << member->Err();
  ASSERT_TRUE(member->WaitForLines(1)) << member->Err();
  ASSERT_TRUE(WaitForHistory(kBoardHistory)) << ReadFile(history_);

  gate_->Signal(SIGKILL);
  gate_->Wait();
  ASSERT_TRUE(member->WaitForError("quentor: lost the connection to the gate at " + socket_ +
                                   "; the readings show * until it answers again\n"))
      << member->Err();
  ASSERT_TRUE(WaitForHistory(kNoReadingsHistory)) << ReadFile(history_);
  EXPECT_TRUE(WaitForRecord([](const std::vector<std::string>& f) {
    return std::all_of(f.begin(), f.end(), [](const std::string& s) { return s == "*"; });
  })) << ::testing::PrintToString(reply_);
  // A cycle or two more without the gate: still no readings, and no warning.
  const int seen = Lines(member->Out());
  ASSERT_TRUE(member->WaitForLines(seen + 2)) << member->Err();
  EXPECT_EQ(LastLine(member->Out()), kNoReadingsLine);
  EXPECT_EQ(member->Err().find("ワーニング"), std::string::npos) << member->Err();
  const std::string out = member->Out();
  EXPECT_EQ(out.find("255"), std::string::npos) << out;

  ASSERT_TRUE(StartGate()) << GateLog();
  ASSERT_TRUE(member->WaitForError("quentor: connected to the gate at " + socket_ + " again\n"));
  // The first full cycle after the new connection reads the board again.
  ASSERT_TRUE(WaitForHistory(kBoardHistory)) << ReadFile(history_);
  EXPECT_TRUE(WaitForRecord([](const std::vector<std::string>& f) {
    return f.size() == 13 && f[0] == "45.5" && f[2] == "30.0" && f[12] == "0";
  })) << ::testing::PrintToString(reply_);
  EXPECT_TRUE(member->WaitForLines(Lines(member->Out()) + 1));
  EXPECT_EQ(LastLine(member->Out()), std::string(testing_support::kExampleBoardLine) + "\n");

  const std::string err = member->Err();
  EXPECT_EQ(err.find("lost the connection", err.find("lost the connection") + 1), std::string::npos)
      << "said once: " << err;
  EXPECT_EQ(err.find("ワーニング"), std::string::npos) << err;
  // Meanwhile every lock attempt of its cycles failed: said once as well.
  const std::string lock =
      "quentor: the SMBus lock could not be obtained in a cycle's attempts (another program keeps "
      "it, or the gate is gone); the LM75 temperatures show their last readings (* while the gate is "
      "gone) until it can\n";
  EXPECT_NE(err.find(lock), std::string::npos) << err;
  EXPECT_EQ(err.find(lock, err.find(lock) + 1), std::string::npos) << "said once: " << err;
  member->Signal(SIGTERM);
  EXPECT_EQ(member->Wait(), 0);
}

}  // namespace
