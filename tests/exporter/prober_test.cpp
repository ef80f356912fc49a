// The prober against monitors played by datagram peers on 127.0.0.1: every
// target gets its own reading in the order given, whatever the others do.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "exporter/prober.h"
#include "tests/plugin/fake_monitor.h"

namespace {

enum class Behaviour { kAnswer, kSilent, kTestOnly, kShort };

// A monitor that answers as behaviour says, its CPU reading being cpu.
FakeMonitor::Handler Monitor(Behaviour behaviour, const std::string& cpu) {
  return [behaviour, cpu](UdpPeer& self, const Datagram& d) {
    if (d.bytes.size() != 1 || behaviour == Behaviour::kSilent) return;
    const bool get = d.bytes[0] == 1;
    if (get && behaviour == Behaviour::kTestOnly) return;
    Bytes reply;
    if (get) {
      reply.assign(sizeof(LMDATA), 0);
      std::memcpy(reply.data(), cpu.data(), cpu.size());
    } else {
      reply.assign(sizeof(LMSTATUS), 0);
      std::memcpy(reply.data(), "1.50", 5);
      reply[offsetof(LMSTATUS, Running)] = 1;
    }
    if (behaviour == Behaviour::kShort) reply.resize(3);
    self.SendTo(d.fromPort, reply);
  };
}

std::string Cpu(const exporter::TargetReading& r) {
  return std::string(r.data.CPU, strnlen(r.data.CPU, LM_FIELD_SIZE));
}

TEST(Prober, EveryTargetItsOwnReadingInOrder) {
  const Behaviour pattern[] = {Behaviour::kAnswer, Behaviour::kSilent, Behaviour::kAnswer, Behaviour::kTestOnly,
                               Behaviour::kShort};
  std::vector<std::unique_ptr<FakeMonitor>> monitors;
  std::vector<std::string> targets;
  for (int i = 0; i < 20; ++i) {
    monitors.push_back(std::make_unique<FakeMonitor>(Monitor(pattern[i % 5], std::to_string(40 + i) + ".5")));
    monitors.back()->Serve();
    targets.push_back("127.0.0.1:" + std::to_string(monitors.back()->Port()));
  }
  targets.push_back("256.1.1.1");  // Create fails: not up, nothing asked
  exporter::Prober prober;
  for (int round = 0; round < 2; ++round) {
    // Room for twenty answers under ThreadSanitizer on a busy machine; the
    // silent targets cost one time-out in all, not one each.
    const std::vector<exporter::TargetReading> readings = prober.ProbeAll(targets, 3000);
    ASSERT_EQ(readings.size(), targets.size());
    for (std::size_t i = 0; i < readings.size(); ++i) {
      const exporter::TargetReading& r = readings[i];
      EXPECT_EQ(r.target, targets[i]);
      if (i == 20) {
        EXPECT_FALSE(r.up);
        continue;
      }
      switch (pattern[i % 5]) {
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
          // A record of the wrong size is no reply: the target is down.
          EXPECT_FALSE(r.up) << i;
          EXPECT_EQ(Cpu(r), "");
          break;
      }
    }
  }
}

TEST(Prober, NoTargetsNoReadings) {
  exporter::Prober prober;
  EXPECT_TRUE(prober.ProbeAll({}, 100).empty());
}

}  // namespace
