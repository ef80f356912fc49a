// The measurement thread under the status window: a pause stops the timed
// measurements (no WM_MEASURE is posted while paused) while the measure
// button still works, a resume brings them back, the shutdown ends the thread
// at once wherever it waits, and pause calls from the window and server
// threads never interleave.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <thread>

#include "platform/sync/thread.h"
#include "tests/ui/status_window_fixture.h"

namespace {

using testing_support::StatusWindowTest;

class Threads : public StatusWindowTest {
 protected:
  static constexpr const char kEverySecond[] =
      "[QUENTOR]\nVersion=1.50\nMonitorWait=0\nMonitorTimer=1\nAnimeWait=3600000\n";
};

TEST_F(Threads, PauseStopsTimedMeasurementsAndResumeBringsThemBack) {
  WriteProfile(kEverySecond);
  StatusWindow& w = Open();
  std::atomic<int> cycles{0};
  w.SetValuesListener([&](const DisplayTexts&) { ++cycles; });
  ASSERT_EQ(w.Running(), 1);
  ASSERT_TRUE(headless_->PumpUntil([&] { return cycles.load() >= 2; }));

  ASSERT_EQ(w.TogglePause(), 1);
  EXPECT_EQ(w.Running(), 0);
  headless_->ProcessPending();  // a request posted before the pause
  const size_t posted = headless_->PostedCount(WM_MEASURE);
  const int cyclesAtPause = cycles.load();
  // More than two intervals: nothing is posted, nothing measured.
  EXPECT_FALSE(headless_->PumpUntil([] { return false; }, std::chrono::milliseconds(2500)));
  EXPECT_EQ(headless_->PostedCount(WM_MEASURE), posted);
  EXPECT_EQ(cycles.load(), cyclesAtPause);

  // The measure button measures all the same, and posts no WM_MEASURE.
  ClickMeasure();
  EXPECT_EQ(cycles.load(), cyclesAtPause + 1);
  EXPECT_EQ(headless_->PostedCount(WM_MEASURE), posted);
  EXPECT_EQ(w.Running(), 0);

  ASSERT_EQ(w.TogglePause(), 1);
  EXPECT_EQ(w.Running(), 1);
  ASSERT_TRUE(headless_->PumpUntil([&] { return cycles.load() >= cyclesAtPause + 3; }));
  EXPECT_GT(headless_->PostedCount(WM_MEASURE), posted);
  EXPECT_TRUE(headless_->MessageBoxes().empty());
}

// While the window thread is held up (here: it does not take its messages for
// more than three intervals), the measurement thread leaves one request
// waiting, not one per interval to be run back to back afterwards; once that
// one has run, the next interval asks again.
TEST_F(Threads, AtMostOneTimedRequestWaitsWhileTheWindowThreadIsBusy) {
  WriteProfile(kEverySecond);
  StatusWindow& w = Open();
  std::atomic<int> cycles{0};
  w.SetValuesListener([&](const DisplayTexts&) { ++cycles; });
  // The window thread takes no message while more than three intervals pass:
  // the thread has asked four times, and one request went out.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (w.MeasurementRequests() < 4 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_GE(w.MeasurementRequests(), 4u);
  EXPECT_EQ(headless_->PostedCount(WM_MEASURE), 1u);
  headless_->ProcessPending();
  EXPECT_EQ(cycles.load(), 1);
  ASSERT_TRUE(headless_->PumpUntil([&] { return cycles.load() >= 2; }));
  EXPECT_GE(headless_->PostedCount(WM_MEASURE), 2u);
}

TEST_F(Threads, TheMeasurementThreadRunsTwoNiceStepsBelowTheWindowThread) {
  // HighMonitor=1 makes the class high (nice -10 for the window thread), so
  // that the thread's own step is not lost at the idle class's floor of 19.
  if (geteuid() != 0) GTEST_SKIP() << "the high class needs root here";
  WriteProfile(std::string(kQuietProfile) + "HighMonitor=1\n");
  Open();
  win::Thread* thread = window_->MeasurementThread();
  ASSERT_NE(thread, nullptr);
  errno = 0;
  const int windowThread = getpriority(PRIO_PROCESS, static_cast<id_t>(gettid()));
  const int measurement = getpriority(PRIO_PROCESS, static_cast<id_t>(thread->Id()));
  ASSERT_EQ(errno, 0);
  EXPECT_EQ(windowThread, -10);
  EXPECT_EQ(measurement, windowThread + 2);  // THREAD_PRIORITY_BELOW_NORMAL
  Close();
  win::SetPriorityClass(win::NORMAL_PRIORITY_CLASS);
}

struct StopCase {
  const char* name;
  bool pause;
  bool measuredFirst;
};

class ThreadStop : public StatusWindowTest, public ::testing::WithParamInterface<StopCase> {};

// The shutdown's StopMeasurement returns at once: the thread's waits are an
// hour long, so a test that finishes has not waited for them.
TEST_P(ThreadStop, TheShutdownEndsTheThreadWhereverItWaits) {
  const StopCase& c = GetParam();
  WriteProfile(c.measuredFirst
                   ? "[QUENTOR]\nVersion=1.50\nMonitorWait=0\nMonitorTimer=3600\nAnimeWait=3600000\n"
                   : kQuietProfile);
  StatusWindow& w = Open();
  if (c.measuredFirst) {
    ASSERT_TRUE(headless_->PumpUntil([&] { return headless_->PostedCount(WM_MEASURE) >= 1; }));
  }
  if (c.pause) {
    ASSERT_EQ(w.TogglePause(), 1);
  }
  win::Thread* thread = w.MeasurementThread();
  ASSERT_NE(thread, nullptr);
  EXPECT_FALSE(thread->Finished());
  Close();
  EXPECT_TRUE(headless_->MessageBoxes().empty());
}

INSTANTIATE_TEST_SUITE_P(Waits, ThreadStop,
                         ::testing::Values(StopCase{"sleeping_first_wait", false, false},
                                           StopCase{"paused_first_wait", true, false},
                                           StopCase{"sleeping_interval", false, true},
                                           StopCase{"paused_interval", true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// The server's Start/Stop (SetPaused) against the menu's TogglePause: each
// call is one step, so the running flag always tells the thread's suspension.
TEST_F(Threads, PauseCallsFromTwoThreadsNeverInterleave) {
  StatusWindow& w = Open();
  win::Thread* thread = w.MeasurementThread();
  ASSERT_NE(thread, nullptr);
  std::atomic<bool> go{false};
  std::thread server([&] {
    while (!go.load()) std::this_thread::yield();
    for (int i = 0; i < 2000; ++i) EXPECT_EQ(w.SetPaused(i % 2 == 0), 1);
  });
  go = true;
  for (int i = 0; i < 2000; ++i) EXPECT_EQ(w.TogglePause(), 1);
  server.join();
  EXPECT_EQ(w.Running() == 1, thread->SuspendCount() == 0);
  EXPECT_LE(thread->SuspendCount(), 1);
  EXPECT_TRUE(headless_->MessageBoxes().empty());
  // Whatever state it ended in, one more switch works both ways.
  ASSERT_EQ(w.SetPaused(true), 1);
  EXPECT_EQ(thread->SuspendCount(), 1);
  ASSERT_EQ(w.SetPaused(true), 1);  // nothing to do
  EXPECT_EQ(thread->SuspendCount(), 1);
  ASSERT_EQ(w.SetPaused(false), 1);
  EXPECT_EQ(thread->SuspendCount(), 0);
  EXPECT_EQ(w.Running(), 1);
}

// Without a measurement thread (after the stop) pause and resume fail with
// their messages and leave the flag alone.
TEST_F(Threads, PauseWithoutAThreadFailsWithItsMessage) {
  StatusWindow& w = Open();
  w.StopMeasurement();
  EXPECT_EQ(w.Running(), 0);
  EXPECT_EQ(w.TogglePause(), 0);
  EXPECT_EQ(w.Running(), 0);
  const auto boxes = headless_->MessageBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "スレッドの復帰に失敗しました。");
  EXPECT_EQ(boxes[0].title, "エラー情報");
}

}  // namespace
