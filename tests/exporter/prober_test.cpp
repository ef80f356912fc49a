// The prober against monitors played by datagram peers on 127.0.0.1: every
// target gets its own reading in the order given, whatever the others do.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "exporter/prober.h"
#include "tests/plugin/fake_monitor.h"

namespace {

enum class Behaviour { kAnswer, kSilent, kTestOnly, kShort, kLong };

Bytes StatusReply() {
  Bytes reply(sizeof(LMSTATUS), 0);
  std::memcpy(reply.data(), "1.50", 5);
  reply[offsetof(LMSTATUS, Running)] = 1;
  return reply;
}

Bytes DataReply(const std::string& cpu) {
  Bytes reply(sizeof(LMDATA), 0);
  std::memcpy(reply.data(), cpu.data(), cpu.size());
  return reply;
}

// A monitor that answers as behaviour says, its CPU reading being cpu.
FakeMonitor::Handler Monitor(Behaviour behaviour, const std::string& cpu) {
  return [behaviour, cpu](UdpPeer& self, const Datagram& d) {
    if (d.bytes.size() != 1 || behaviour == Behaviour::kSilent) return;
    const bool get = d.bytes[0] == 1;
    if (get && behaviour == Behaviour::kTestOnly) return;
    Bytes reply = get ? DataReply(cpu) : StatusReply();
    if (behaviour == Behaviour::kShort) reply.resize(3);
    if (behaviour == Behaviour::kLong) reply.resize(get ? sizeof(LMDATA) + 8 : sizeof(LMSTATUS) + 1);
    self.SendTo(d.fromPort, reply);
  };
}

std::string Cpu(const exporter::TargetReading& r) {
  return std::string(r.data.CPU, strnlen(r.data.CPU, LM_FIELD_SIZE));
}

std::unique_ptr<FakeMonitor> Serve(FakeMonitor::Handler handler) {
  auto m = std::make_unique<FakeMonitor>(std::move(handler));
  m->Serve();
  return m;
}

std::string TargetOf(const FakeMonitor& m) { return "127.0.0.1:" + std::to_string(m.Port()); }

TEST(Prober, EveryTargetItsOwnReadingInOrder) {
  const Behaviour pattern[] = {Behaviour::kAnswer, Behaviour::kSilent, Behaviour::kAnswer, Behaviour::kTestOnly,
                               Behaviour::kShort, Behaviour::kLong};
  constexpr int kKinds = 6;
  std::vector<std::unique_ptr<FakeMonitor>> monitors;
  std::vector<std::string> targets;
  for (int i = 0; i < 24; ++i) {
    monitors.push_back(Serve(Monitor(pattern[i % kKinds], std::to_string(40 + i) + ".5")));
    targets.push_back(TargetOf(*monitors.back()));
  }
  targets.push_back("256.1.1.1");        // no address: not up, nothing asked
  targets.push_back("255.255.255.255");  // what inet_addr cannot tell from a failure
  exporter::Prober prober;
  for (int round = 0; round < 2; ++round) {
    // Room for the answers under a sanitizer on a busy machine.
    const std::vector<exporter::TargetReading> readings = prober.ProbeAll(targets, 3000);
    ASSERT_EQ(readings.size(), targets.size());
    for (std::size_t i = 0; i < readings.size(); ++i) {
      const exporter::TargetReading& r = readings[i];
      EXPECT_EQ(r.target, targets[i]);
      if (i >= 24) {
        EXPECT_FALSE(r.up) << r.target;
        continue;
      }
      switch (pattern[i % kKinds]) {
        case Behaviour::kAnswer:
          EXPECT_TRUE(r.up) << i;
          EXPECT_EQ(Cpu(r), std::to_string(40 + i) + ".5");
          EXPECT_STREQ(r.status.Version, "1.50");
          EXPECT_EQ(r.status.Running, 1);
          break;
        case Behaviour::kSilent:
        case Behaviour::kTestOnly:
          EXPECT_FALSE(r.up) << i;
          break;
        case Behaviour::kShort:
        case Behaviour::kLong:
          // A record of the wrong size is no reply: the target is down.
          EXPECT_FALSE(r.up) << i;
          EXPECT_EQ(Cpu(r), "") << i;
          EXPECT_EQ(r.status.Running, 0) << i;
          break;
      }
    }
  }
}

TEST(Prober, NoTargetsNoReadings) {
  exporter::Prober prober;
  EXPECT_TRUE(prober.ProbeAll({}, 100).empty());
}

// The same monitor listed twice (two spellings of one address and port):
// both entries are asked and both get the monitor's answers.
TEST(Prober, TwoEntriesOfOneMonitorBothAnswered) {
  auto m = Serve(Monitor(Behaviour::kAnswer, "45.5"));
  exporter::Prober prober;
  const std::string port = std::to_string(m->Port());
  const auto readings = prober.ProbeAll({"127.0.0.1:" + port, "127.000.0.1:" + port}, 3000);
  ASSERT_EQ(readings.size(), 2u);
  EXPECT_TRUE(readings[0].up);
  EXPECT_TRUE(readings[1].up);
  EXPECT_EQ(Cpu(readings[1]), "45.5");
  EXPECT_EQ(m->Requests(), 4);
}

// A reply is its target's only when it comes from the target's address and
// port: a well-formed record sent by anyone else to the prober's socket is
// not taken.
TEST(Prober, RecordFromAnotherSourceIsNotTaken) {
  UdpPeer forger;
  ASSERT_TRUE(forger.Ok());
  auto m = Serve([&forger](UdpPeer&, const Datagram& d) {
    forger.SendTo(d.fromPort, d.bytes[0] == 1 ? DataReply("99.9") : StatusReply());
  });
  exporter::Prober prober;
  const auto readings = prober.ProbeAll({TargetOf(*m)}, 300);
  ASSERT_EQ(readings.size(), 1u);
  EXPECT_FALSE(readings[0].up);
  EXPECT_GE(m->Requests(), 1);
}

// The protocol has no request ids: a reply that comes after its round ended
// must not be taken by the next round.
TEST(Prober, LateReplyOfTheLastRoundIsNotTaken) {
  // The first Test is answered late, every later Test never; every Get is
  // answered at once, so a prober that took the late Test reply for the
  // second round's would go on to Get and count the target up.
  std::atomic<int> tests{0};
  auto m = Serve([&tests](UdpPeer& self, const Datagram& d) {
    if (d.bytes.size() != 1) return;
    if (d.bytes[0] == 1) {
      self.SendTo(d.fromPort, DataReply("45.5"));
      return;
    }
    if (d.bytes[0] != 0 || tests++ != 0) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(400));  // past the first round's time-out
    self.SendTo(d.fromPort, StatusReply());
  });
  exporter::Prober prober;
  EXPECT_FALSE(prober.ProbeAll({TargetOf(*m)}, 150)[0].up);
  // The second round asks while the late reply is on its way and waits
  // longer than it takes.
  const auto second = prober.ProbeAll({TargetOf(*m)}, 1500);
  EXPECT_FALSE(second[0].up);
  EXPECT_EQ(tests.load(), 2);
}

// A late reply may still be on its way to the last round's port: that port
// stays bound until the next round's sockets are, so the kernel cannot hand
// it to one of them (UDP ports are free again the moment they are closed).
TEST(Prober, TheLastRoundsPortIsHeldUntilTheNextRoundsAreBound) {
  std::atomic<std::uint16_t> from{0};
  const FakeMonitor::Handler answer = Monitor(Behaviour::kAnswer, "45.5");
  auto m = Serve([&from, answer](UdpPeer& self, const Datagram& d) {
    from = d.fromPort;
    answer(self, d);
  });
  exporter::Prober prober;
  ASSERT_TRUE(prober.ProbeAll({TargetOf(*m)}, 5000)[0].up);
  const std::uint16_t first = from;
  EXPECT_FALSE(UdpPeer(first).Ok()) << "the first round's port was given up at its end";
  ASSERT_TRUE(prober.ProbeAll({TargetOf(*m)}, 5000)[0].up);
  const std::uint16_t second = from;
  EXPECT_NE(second, first);
  EXPECT_FALSE(UdpPeer(second).Ok()) << "the second round's port was given up at its end";
}

// All targets are asked at once: five silent monitors cost one time-out,
// not five (a prober that asked them one after another would take 5 s).
TEST(Prober, SilentTargetsCostOneTimeOutTogether) {
  std::vector<std::unique_ptr<FakeMonitor>> monitors;
  std::vector<std::string> targets;
  for (int i = 0; i < 6; ++i) {
    monitors.push_back(Serve(Monitor(i == 3 ? Behaviour::kAnswer : Behaviour::kSilent, "40.0")));
    targets.push_back(TargetOf(*monitors.back()));
  }
  exporter::Prober prober;
  constexpr unsigned kTimeoutMs = 1000;
  const auto start = std::chrono::steady_clock::now();
  const auto readings = prober.ProbeAll(targets, kTimeoutMs);
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_TRUE(readings[3].up);
  EXPECT_LT(took, std::chrono::milliseconds(2 * kTimeoutMs));
}

// Abandon() ends a round at once, also one with a long time-out, and every
// later round too.
TEST(Prober, AbandonEndsTheRoundInProgress) {
  auto silent = Serve(Monitor(Behaviour::kSilent, ""));
  auto answering = Serve(Monitor(Behaviour::kAnswer, "40.0"));
  exporter::Prober prober;
  std::vector<exporter::TargetReading> readings;
  std::atomic<bool> done{false};
  const auto start = std::chrono::steady_clock::now();
  std::thread round([&] {
    readings = prober.ProbeAll({TargetOf(*answering), TargetOf(*silent)}, 60000);
    done = true;
  });
  while (silent->Requests() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_FALSE(done.load());
  prober.Abandon();
  round.join();
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
  ASSERT_EQ(readings.size(), 2u);
  EXPECT_FALSE(readings[0].up);  // an abandoned round's readings are not served
  EXPECT_FALSE(readings[1].up);
  EXPECT_FALSE(prober.ProbeAll({TargetOf(*answering)}, 60000)[0].up);
}

}  // namespace
