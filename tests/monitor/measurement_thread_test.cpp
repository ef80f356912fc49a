// The measurement thread's body: first request after MonitorWait, one every
// MonitorTimer seconds, nothing while paused, and a prompt end at the stop
// wherever the thread is.
#include "monitor/measurement_thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>

#include "monitor/settings.h"
#include "platform/sync/thread.h"

namespace {

// Counts the requests the way the status window posts them: under the lock
// that the pause also takes, and only while the thread is not suspended.
class Requests {
 public:
  bool Post() {
    std::lock_guard<std::mutex> hold(lock_);
    if (win::Thread::Current()->SuspendCount() > 0) return false;
    ++count_;
    changed_.notify_all();
    return true;
  }
  int Count() {
    std::lock_guard<std::mutex> hold(lock_);
    return count_;
  }
  void WaitFor(int n) {
    std::unique_lock<std::mutex> hold(lock_);
    changed_.wait(hold, [&] { return count_ >= n; });
  }
  // The pause of TogglePause: suspend under the lock.
  void Pause(win::Thread& t) {
    std::lock_guard<std::mutex> hold(lock_);
    ASSERT_EQ(t.Suspend(), 0);
  }

 private:
  std::mutex lock_;
  std::condition_variable changed_;
  int count_ = 0;
};

std::unique_ptr<win::Thread> Start(const Settings& s, Requests& r) {
  return win::Thread::Create([&s, &r] { RunMeasurementThread(s, [&r] { return r.Post(); }); });
}

TEST(MeasurementThread, RequestsAtTheIntervalAndNoneWhilePaused) {
  Settings s;
  s.MonitorWait = 0;
  s.MonitorTimer = 1;
  Requests r;
  auto t = Start(s, r);
  ASSERT_NE(t, nullptr);
  r.WaitFor(2);  // the first at once, the second a second later

  r.Pause(*t);
  const int atPause = r.Count();
  // Three intervals pass: a paused thread requests nothing.
  win::Sleep(3100);
  EXPECT_EQ(r.Count(), atPause);

  ASSERT_EQ(t->Resume(), 1);
  r.WaitFor(atPause + 1);
  t->RequestStop();
  t->Join();
  EXPECT_TRUE(t->Finished());
}

// The interval is read after each request, before its wait: what a reload
// sets while a request goes out is the next wait's length.
TEST(MeasurementThread, ReadsTheIntervalBeforeEachWait) {
  Settings s;
  s.MonitorWait = 0;
  s.MonitorTimer = 3600;
  Requests r;
  std::atomic<int> posts{0};
  auto t = win::Thread::Create([&] {
    RunMeasurementThread(s, [&] {
      // First request: the next wait is one second. Second: an hour.
      s.MonitorTimer = ++posts == 1 ? 1 : 3600;
      return r.Post();
    });
  });
  ASSERT_NE(t, nullptr);
  r.WaitFor(2);
  win::Sleep(2500);
  EXPECT_EQ(r.Count(), 2);
  t->RequestStop();
  t->Join();
}

struct StopCase {
  const char* name;
  int monitorWait;
  unsigned monitorTimer;
  bool pauseFirst;
};

class MeasurementThreadStop : public ::testing::TestWithParam<StopCase> {};

// The stop wakes every wait: Join returns long before the waits would end
// (ctest's time-out is far below an hour).
TEST_P(MeasurementThreadStop, EndsPromptly) {
  const StopCase& c = GetParam();
  Settings s;
  s.MonitorWait = c.monitorWait;
  s.MonitorTimer = c.monitorTimer;
  Requests r;
  auto t = Start(s, r);
  if (c.monitorWait == 0) r.WaitFor(1);
  if (c.pauseFirst) r.Pause(*t);
  t->RequestStop();
  t->Join();
  EXPECT_TRUE(t->Finished());
  EXPECT_EQ(r.Count(), c.monitorWait == 0 ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(
    Waits, MeasurementThreadStop,
    ::testing::Values(StopCase{"in_first_wait", 3600000, 3600, false},
                      StopCase{"in_interval", 0, 3600, false},
                      StopCase{"paused_in_interval", 0, 3600, true},
                      StopCase{"paused_in_first_wait", 3600000, 3600, true},
                      StopCase{"longest_interval", 0, 4294967295u, false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
