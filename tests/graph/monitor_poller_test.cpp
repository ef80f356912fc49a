// The poller against fake monitors on loopback, each on a port it bound
// itself: what one ask makes of good, paused, warning, silent, wrong-sized
// and foreign answers, and the loop's start and stop.
#include "graph/monitor_poller.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <vector>

#include "tests/plugin/fake_monitor.h"

namespace graph {
namespace {

constexpr TimeMs kNow = 1798624800000;

// Builds a 15-byte status answer: the text 1.50 with its terminating zero in bytes 0 to 4, the
// running flag in byte 6, the warning flag in byte 7 and zeros elsewhere.
Bytes Status(unsigned char running, unsigned char warning) {
  Bytes b(15, 0);
  std::memcpy(b.data(), "1.50", 5);
  b[6] = running;
  b[7] = warning;
  return b;
}

// Lays out 13 texts in slots of 8 bytes, 104 in all. The longest text has 6 characters, so the
// zero fill ends each one. Fan2 is slot 11, at byte 88, and holds 3013.
Bytes Readings() {
  const char* const texts[13] = {"45.5", "38.0", "30.0", "2.80", "1.50", "3.30", "5.01",
                                 "-4.99", "12.00", "-12.02", "4500", "3013", "0"};
  Bytes b(104, 0);
  for (int i = 0; i < 13; ++i) std::memcpy(b.data() + i * 8, texts[i], std::strlen(texts[i]));
  return b;
}

// A fake monitor that answers Test with status and Get with data.
struct Scripted {
  // The handler holds its own copies of both answers, since it is still called after the
  // constructor's parameters are gone. An empty answer sends nothing, which is how a silent
  // monitor is played.
  explicit Scripted(Bytes status, Bytes data)
      : monitor([status, data](UdpPeer& self, const Datagram& request) {
          if (request.bytes.size() != 1) return;
          const Bytes& reply = request.bytes[0] == 1 ? data : status;
          if (!reply.empty()) self.SendTo(request.fromPort, reply);
        }) {
    monitor.Serve();
  }
  std::string Target() const { return "127.0.0.1:" + std::to_string(monitor.Port()); }
  FakeMonitor monitor;
};

// The fake is declared first, so it outlives the poller that asks it. The fixed clock makes the
// sample's time exactly kNow.
AskResult AskOnce(Bytes status, Bytes data, unsigned timeoutMs = 2000) {
  Scripted fake(std::move(status), std::move(data));
  MonitorPoller poller(fake.Target(), timeoutMs, [] { return kNow; });
  return poller.AskOnce();
}

TEST(MonitorPollerTest, AnAnsweringMonitorGivesItsReadingsAndState) {
  AskResult r = AskOnce(Status(1, 0), Readings());
  EXPECT_EQ(r.report, "");
  EXPECT_EQ(r.sample.time, kNow);
  EXPECT_EQ(r.sample.state, SampleState::Measuring);
  EXPECT_FLOAT_EQ(r.sample.values[SeriesIndex("CPU")], 45.5f);
  EXPECT_FLOAT_EQ(r.sample.values[SeriesIndex("Fan2")], 3013.0f);
  EXPECT_FLOAT_EQ(r.sample.values[SeriesIndex("-12V")], -12.02f);

  // A warning changes the state only; the readings are still taken.
  r = AskOnce(Status(1, 1), Readings());
  EXPECT_EQ(r.sample.state, SampleState::Warning);
  EXPECT_TRUE(r.sample.Has(SeriesIndex("CPU")));

  // Paused: the last readings are stale, so none are taken.
  r = AskOnce(Status(0, 0), Readings());
  EXPECT_EQ(r.sample.state, SampleState::Paused);
  EXPECT_EQ(r.report, "");
  EXPECT_FALSE(r.sample.Has(SeriesIndex("CPU")));

  // Before the monitor's first measurement: running, no values, no report.
  r = AskOnce(Status(1, 0), Bytes(104, 0));
  EXPECT_EQ(r.sample.state, SampleState::Measuring);
  EXPECT_FALSE(r.sample.Has(SeriesIndex("CPU")));
  EXPECT_EQ(r.report, "");
}

TEST(MonitorPollerTest, WrongAnswersGiveOneLineAndNoValues) {
  struct Case {
    const char* what;
    Bytes status;
    Bytes data;
    const char* report;  // the report's beginning
  };
  // A wrong size is treated like a missing answer: no reply for the status (7 or 104 bytes instead
  // of 15), no readings for the data (50 or 105 instead of 104). With the right size but foreign
  // content, the report speaks of the answer itself.
  const Case cases[] = {
      {"silent", {}, {}, "no reply from "},
      {"short status", Bytes(7, 1), Readings(), "no reply from "},
      {"long status", Bytes(104, 0), Readings(), "no reply from "},
      {"status of another program", Bytes(15, 0x41), Readings(), "the answer of "},
      {"short readings", Status(1, 0), Bytes(50, '4'), "no readings from "},
      {"long readings", Status(1, 0), Bytes(105, 0), "no readings from "},
      {"readings of another program", Status(1, 0), Bytes(104, 'A'), "the answer of "},
  };
  for (const Case& c : cases) {
    const AskResult r = AskOnce(c.status, c.data, 300);
    EXPECT_EQ(r.sample.state, SampleState::Silent) << c.what;
    for (std::size_t i = 0; i < kSeriesCount; ++i) EXPECT_FALSE(r.sample.Has(i)) << c.what;
    EXPECT_EQ(r.report.rfind(c.report, 0), 0u) << c.what << ": " << r.report;
    EXPECT_EQ(r.report.find('\n'), std::string::npos) << c.what;
  }
}

TEST(MonitorPollerTest, AHostThatCannotBeAddressedIsReported) {
  MonitorPoller poller("256.1.1.1", 300, [] { return kNow; });
  const AskResult r = poller.AskOnce();
  EXPECT_EQ(r.sample.state, SampleState::Silent);
  EXPECT_EQ(r.report.rfind("cannot address 256.1.1.1", 0), 0u) << r.report;
}

TEST(MonitorPollerTest, TheLoopAsksEveryIntervalAndStopsAtOnce) {
  Scripted fake(Status(1, 0), Readings());
  // Atomic because the loop may read the clock from a thread other than the test's.
  std::atomic<TimeMs> clock{kNow};
  MonitorPoller poller(fake.Target(), 2000, [&] { return clock.load(); });
  std::mutex m;
  std::condition_variable cv;
  std::vector<AskResult> results;
  // Results arrive while the test thread waits, so the vector is touched only under m, and each
  // arrival wakes the waiter to count again.
  poller.Start(50, [&](const AskResult& r) {
    std::lock_guard<std::mutex> lock(m);
    results.push_back(r);
    cv.notify_all();
  });
  {
    std::unique_lock<std::mutex> lock(m);
    ASSERT_TRUE(cv.wait_for(lock, std::chrono::seconds(30), [&] { return results.size() >= 3; }));
  }
  // An interval of a day: Stop() does not wait it out (the limit is the test's own, never reached).
  poller.Stop();
  // The same poller starts again after a stop, now with 86400000 ms between asks, so a Stop that
  // slept through the interval would exceed the limit below.
  poller.Start(24 * 3600 * 1000, [&](const AskResult&) {});
  const auto before = std::chrono::steady_clock::now();
  poller.Stop();
  EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(60));
  std::lock_guard<std::mutex> lock(m);
  for (const AskResult& r : results) {
    EXPECT_EQ(r.sample.state, SampleState::Measuring);
    EXPECT_FLOAT_EQ(r.sample.values[SeriesIndex("SYS")], 30.0f);
  }
  // At least three results were awaited and each took two requests, hence six; the second start
  // can only add to them.
  EXPECT_GE(fake.monitor.Requests(), 6);  // Test and Get each time
}

}  // namespace
}  // namespace graph
