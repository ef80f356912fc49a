// Whatever one client sends, the gate goes on serving the others: random
// bytes, records of other layouts, a stream of garbage after a good hello, a
// client that never reads its answers, one that never says hello, and more
// connections than one user may have.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/socket.h>

#include <chrono>
#include <memory>
#include <random>
#include <thread>
#include <vector>

#include "tests/gate/gate_test.h"
#include "tests/system/example_board.h"

namespace {

using testing_support::GateTest;
using testing_support::RawGateClient;

const std::string kBoardLine = std::string(testing_support::kExampleBoardLine) + "\n";

std::vector<unsigned char> RandomBytes(std::size_t n, unsigned seed) {
  std::mt19937 generator(seed);
  std::vector<unsigned char> bytes(n);
  for (unsigned char& b : bytes) b = static_cast<unsigned char>(generator());
  return bytes;
}

gate::Record Hello() { return {gate::kHello, 0, gate::kVersion, gate::kMagic}; }

class GateJunk : public GateTest {
 protected:
  // Another client reads the LM78's first value register through the gate.
  bool OthersAreServed() {
    RawGateClient other(socket_);
    if (!other.Connected() || !other.Hello()) return false;
    if (!other.Send({gate::kWrite, 0x20, 0x295, 0}) || !other.Send({gate::kRead, 0, 0x296, 0})) {
      return false;
    }
    const auto value = other.Read(5000);
    return value && value->type == gate::kValue && value->value == 175;  // IN0 of the board
  }
};

TEST_F(GateJunk, AMalformedStreamClosesThatConnectionAlone) {
  ASSERT_TRUE(StartGate()) << GateLog();
  const auto hello = Hello();
  std::vector<unsigned char> afterHello(reinterpret_cast<const unsigned char*>(&hello),
                                        reinterpret_cast<const unsigned char*>(&hello) + 8);
  const auto garbage = RandomBytes(1 << 20, 7);
  afterHello.insert(afterHello.end(), garbage.begin(), garbage.end());
  const struct {
    const char* what;
    std::vector<unsigned char> bytes;
    const char* logged;
  } cases[] = {
      {"random bytes", RandomBytes(64 * 1024, 1), "; closed"},
      {"a read before the hello", {gate::kRead, 0, 0x95, 0x02, 0, 0, 0, 0}, "request before the hello"},
      {"a hello of another magic", {gate::kHello, 0, 1, 0, 'J', 'U', 'N', 'K'}, "without the protocol's magic"},
      {"a hello of another version", {gate::kHello, 0, 9, 0, 0x51, 0x47, 0x41, 0x54}, "another protocol version"},
      {"a megabyte of garbage after a good hello", afterHello, "; closed"},
  };
  for (const auto& c : cases) {
    RawGateClient junk(socket_);
    ASSERT_TRUE(junk.Connected()) << c.what;
    junk.SendBytes(c.bytes.data(), c.bytes.size());  // the gate may close before all is sent
    EXPECT_TRUE(junk.ClosedByGate()) << c.what;
    EXPECT_NE(GateLog().find(c.logged), std::string::npos) << c.what << "\n" << GateLog();
    EXPECT_TRUE(OthersAreServed()) << c.what;
  }
  // Records with stray fields, after a good hello.
  for (const gate::Record bad : {gate::Record{gate::kRead, 1, 0x295, 0}, gate::Record{gate::kWrite, 0, 0x295, 1},
                                 gate::Record{gate::kLock, 0, 1, 0}, gate::Record{gate::kUnlock, 0, 0, 5},
                                 gate::Record{0x7F, 0, 0, 0}, Hello()}) {
    RawGateClient junk(socket_);
    ASSERT_TRUE(junk.Hello());
    ASSERT_TRUE(junk.Send(bad));
    EXPECT_TRUE(junk.ClosedByGate()) << static_cast<int>(bad.type);
  }
  EXPECT_TRUE(gate_->Running());
  auto member = StartMonitorAs("member", Member(65534));
  ASSERT_TRUE(member->WaitForLines(1)) << member->Err();
  EXPECT_EQ(member->Out(), kBoardLine);
}

TEST_F(GateJunk, AClientThatNeverReadsIsDroppedWhileOthersAreServed) {
  ASSERT_TRUE(StartGate()) << GateLog();
  RawGateClient flood(socket_);
  ASSERT_TRUE(flood.Hello());
  ::fcntl(flood.Fd(), F_SETFL, O_NONBLOCK);
  std::vector<gate::Record> reads(4096, gate::Record{gate::kRead, 0, 0x296, 0});
  bool othersServed = false;
  bool dropped = false;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!dropped && std::chrono::steady_clock::now() < deadline) {
    const ssize_t n = ::send(flood.Fd(), reads.data(), reads.size() * sizeof(gate::Record),
                             MSG_NOSIGNAL);
    if (n < 0 && errno != EAGAIN) dropped = true;  // EPIPE, ECONNRESET: the gate let go
    if (n < 0 && errno == EAGAIN) {
      // Both directions are full: the gate's session waits on this client.
      othersServed = othersServed || OthersAreServed();
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }
  EXPECT_TRUE(dropped);
  EXPECT_TRUE(othersServed);
  EXPECT_NE(GateLog().find("stopped reading its answers; dropped"), std::string::npos) << GateLog();
  EXPECT_TRUE(OthersAreServed());
}

TEST_F(GateJunk, SilentAndSurplusConnectionsDoNotShutOthersOut) {
  ASSERT_TRUE(StartGate()) << GateLog();
  std::vector<std::unique_ptr<RawGateClient>> silent;
  for (int i = 0; i < testing_support::kMaxGateConnectionsPerUser + 4; ++i) {
    silent.push_back(std::make_unique<RawGateClient>(socket_));  // root's, never a hello
  }
  EXPECT_TRUE(silent.back()->ClosedByGate()) << "beyond the limit of one user";
  EXPECT_NE(GateLog().find("too many connections of this user"), std::string::npos) << GateLog();
  // Another user is served meanwhile.
  auto member = StartMonitorAs("member", Member(65534));
  ASSERT_TRUE(member->WaitForLines(1)) << member->Err();
  EXPECT_EQ(member->Out(), kBoardLine);
  // A connection without a hello is closed after a few seconds, which makes
  // room for root again.
  EXPECT_TRUE(silent.front()->ClosedByGate(20000));
  EXPECT_NE(GateLog().find("no hello within"), std::string::npos);
  silent.clear();
  EXPECT_TRUE(OthersAreServed());
}

}  // namespace
