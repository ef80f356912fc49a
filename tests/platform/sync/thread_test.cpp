// Thread: cooperative suspension with a suspend count, prompt stop of every
// kind of wait, and the suspension points used by the window system.
#include "platform/sync/thread.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <sched.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

#include "platform/sync/thread_wait.h"

namespace {

using win::Thread;

// Spins until pred() holds. No time limit of its own: a fault shows as a hang
// that ctest's time-out reports, never as a flaky timing failure.
template <class Pred>
void WaitUntil(Pred pred) {
  while (!pred()) win::Sleep(1);
}

// A worker that counts, one count per short sleep, each count made at a
// suspension point: what a measurement thread's post is.
struct Counter {
  std::atomic<int> count{0};
  std::unique_ptr<Thread> thread = Thread::Create([this] {
    while (win::Sleep(1)) win::RunUnsuspended([this] { ++count; });
  });
};

TEST(Thread, RunsBodyWithItsOwnIdentity) {
  std::atomic<Thread*> seen{nullptr};
  std::atomic<pid_t> tid{0};
  auto t = Thread::Create([&] {
    seen = Thread::Current();
    tid = gettid();
  });
  ASSERT_NE(t, nullptr);
  t->Join();
  t->Join();  // idempotent
  EXPECT_TRUE(t->Finished());
  EXPECT_EQ(seen.load(), t.get());
  EXPECT_EQ(t->Id(), static_cast<win::DWORD>(tid.load()));
  EXPECT_EQ(Thread::Current(), nullptr);
  EXPECT_EQ(Thread::Create(nullptr), nullptr);
}

TEST(Thread, SuspendStopsAWorkerFromDoingAnythingUntilResumed) {
  Counter c;
  ASSERT_NE(c.thread, nullptr);
  WaitUntil([&] { return c.count > 3; });
  ASSERT_EQ(c.thread->Suspend(), 0);
  int frozen = c.count;
  // The worker would count about a hundred times in this pause.
  ::usleep(100 * 1000);
  EXPECT_EQ(c.count, frozen);
  EXPECT_EQ(c.thread->SuspendCount(), 1);
  ASSERT_EQ(c.thread->Resume(), 1);
  WaitUntil([&] { return c.count > frozen + 3; });
}

TEST(Thread, SuspendCountNeedsAsManyResumes) {
  Counter c;
  EXPECT_EQ(c.thread->Suspend(), 0);
  EXPECT_EQ(c.thread->Suspend(), 1);
  EXPECT_EQ(c.thread->Suspend(), 2);
  EXPECT_EQ(c.thread->Resume(), 3);
  EXPECT_EQ(c.thread->Resume(), 2);
  int frozen = c.count;
  ::usleep(50 * 1000);
  EXPECT_EQ(c.count, frozen) << "still suspended once";
  EXPECT_EQ(c.thread->Resume(), 1);
  EXPECT_EQ(c.thread->Resume(), 0) << "resuming a running thread reports 0";
  EXPECT_EQ(c.thread->SuspendCount(), 0);
  WaitUntil([&] { return c.count > frozen; });
}

TEST(Thread, SuspendCountOverflowAndEndedThreadFail) {
  Counter c;
  for (int i = 0; i < 127; ++i) ASSERT_EQ(c.thread->Suspend(), i);
  EXPECT_EQ(c.thread->Suspend(), -1);
  EXPECT_EQ(c.thread->SuspendCount(), 127);
  c.thread->RequestStop();
  c.thread->Join();
  EXPECT_EQ(c.thread->Suspend(), -1);
  EXPECT_EQ(c.thread->Resume(), -1);
  EXPECT_FALSE(c.thread->SetPriority(win::THREAD_PRIORITY_LOWEST));
}

// Each kind of wait a worker can be in, with the result it must report when
// its thread is asked to stop.
enum class WaitKind { Sleep, CheckPoint, Readable, ForeignCv, Unsuspended };

struct StopCase {
  WaitKind kind;
  bool suspended;
};

class StopWakes : public ::testing::TestWithParam<StopCase> {};

TEST_P(StopWakes, EveryWaitReturnsAtOnceWithTheStop) {
  const StopCase& tc = GetParam();
  int pipeFds[2];
  ASSERT_EQ(pipe(pipeFds), 0);
  std::mutex mu;
  std::condition_variable cv;
  std::atomic<bool> entered{false};
  std::atomic<bool> go{false};
  std::atomic<int> result{99};
  auto t = Thread::Create([&] {
    entered = true;
    while (!go) sched_yield();  // not a wait of the layer: suspension does not hold here
    switch (tc.kind) {
      case WaitKind::Sleep:
        result = win::Sleep(3600 * 1000);
        break;
      case WaitKind::CheckPoint:
        // Only a suspended thread blocks here; a running one passes and ends.
        result = win::CheckPoint() && !Thread::Current()->StopRequested();
        break;
      case WaitKind::Readable:
        result = win::WaitReadable(pipeFds[0], win::INFINITE_WAIT);
        break;
      case WaitKind::ForeignCv: {
        std::unique_lock<std::mutex> lock(mu);
        result = win::WaitFor(lock, cv, [] { return false; });
        break;
      }
      case WaitKind::Unsuspended:
        result = win::RunUnsuspended([] {});
        break;
    }
  });
  ASSERT_NE(t, nullptr);
  WaitUntil([&] { return entered.load(); });
  if (tc.suspended) t->Suspend();
  go = true;
  if (!tc.suspended && tc.kind != WaitKind::Sleep && tc.kind != WaitKind::Readable &&
      tc.kind != WaitKind::ForeignCv) {
    // These do not block a running thread; they only must not have failed.
    t->Join();
    EXPECT_EQ(result, 1);
    close(pipeFds[0]);
    close(pipeFds[1]);
    return;
  }
  ::usleep(20 * 1000);  // let the worker settle into its wait
  t->RequestStop();
  t->Join();  // a missed wake-up hangs here
  EXPECT_TRUE(t->StopRequested());
  int expected = tc.kind == WaitKind::Readable ? -2 : 0;
  EXPECT_EQ(result, expected);
  pollfd p{t->StopFd(), POLLIN, 0};
  EXPECT_EQ(poll(&p, 1, 0), 1) << "StopFd readable after the stop";
  close(pipeFds[0]);
  close(pipeFds[1]);
}

INSTANTIATE_TEST_SUITE_P(
    Waits, StopWakes,
    ::testing::Values(StopCase{WaitKind::Sleep, false}, StopCase{WaitKind::Sleep, true},
                      StopCase{WaitKind::CheckPoint, false}, StopCase{WaitKind::CheckPoint, true},
                      StopCase{WaitKind::Readable, false}, StopCase{WaitKind::Readable, true},
                      StopCase{WaitKind::ForeignCv, false}, StopCase{WaitKind::ForeignCv, true},
                      StopCase{WaitKind::Unsuspended, false},
                      StopCase{WaitKind::Unsuspended, true}));

TEST(Thread, DestructorStopsAndJoinsASleepingWorker) {
  std::atomic<bool> returned{false};
  {
    auto t = Thread::Create([&] {
      win::Sleep(3600 * 1000);
      returned = true;
    });
  }
  EXPECT_TRUE(returned);
}

TEST(Thread, ActionsAfterAStopAreNotRun) {
  std::atomic<bool> ran{false};
  std::atomic<bool> result{true};
  auto t = Thread::Create([&] {
    while (!Thread::Current()->StopRequested()) win::Sleep(1);
    result = win::RunUnsuspended([&] { ran = true; });
  });
  t->RequestStop();
  t->Join();
  EXPECT_FALSE(result);
  EXPECT_FALSE(ran);
}

TEST(Thread, ForeignWaitReturnsWhenReadyButNotWhileSuspended) {
  std::mutex mu;
  std::condition_variable cv;
  bool ready = false;
  std::atomic<int> stage{0};
  auto t = Thread::Create([&] {
    std::unique_lock<std::mutex> lock(mu);
    stage = 1;
    bool ok = win::WaitFor(lock, cv, [&] { return ready; });
    stage = ok ? 2 : 3;
  });
  WaitUntil([&] { return stage == 1; });
  t->Suspend();
  {
    std::lock_guard<std::mutex> lock(mu);
    ready = true;
  }
  cv.notify_all();
  ::usleep(50 * 1000);
  EXPECT_EQ(stage, 1) << "a suspended thread does not return from its wait";
  t->Resume();
  t->Join();
  EXPECT_EQ(stage, 2);
}

TEST(Thread, WaitReadableReportsDataTimeOutAndErrors) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  EXPECT_EQ(win::WaitReadable(fds[0], 0), 0);
  ASSERT_EQ(write(fds[1], "x", 1), 1);
  EXPECT_EQ(win::WaitReadable(fds[0], 0), 1);
  std::atomic<int> onThread{99};
  auto t = Thread::Create([&] { onThread = win::WaitReadable(fds[0], 1000); });
  t->Join();
  EXPECT_EQ(onThread, 1);
  close(fds[0]);
  close(fds[1]);
  EXPECT_EQ(win::WaitReadable(fds[0], 0), -1);
}

TEST(Thread, SleepOutsideAThreadIsAPlainSleep) {
  EXPECT_TRUE(win::Sleep(0));
  EXPECT_TRUE(win::Sleep(2));
  EXPECT_TRUE(win::CheckPoint());
  EXPECT_TRUE(win::RunUnsuspended([] {}));
}

TEST(Thread, SleepWaitsAtLeastItsTimeOnAndOffAThread) {
  using Clock = std::chrono::steady_clock;
  auto sleptMs = [] {
    const Clock::time_point start = Clock::now();
    const bool ok = win::Sleep(30);
    EXPECT_TRUE(ok);
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
  };
  EXPECT_GE(sleptMs(), 30);
  long long onThread = 0;
  auto t = Thread::Create([&] { onThread = sleptMs(); });
  t->Join();
  EXPECT_GE(onThread, 30);
}

}  // namespace
