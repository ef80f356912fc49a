// SmbusLock within one process: results without a handle, when already
// owned, against another thread's ownership (the timed-out attempts and
// their pauses), after an owner thread ended; and the back-off numbers.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <climits>
#include <ctime>
#include <set>
#include <thread>

#include "platform/sync/named_mutex.h"
#include "sensors/smbus_lock.h"
#include "sensors/smbus_random.h"
#include "tests/platform/unique_namespace.h"
#include "tests/sensors/sleep_log.h"

namespace {

using testing_support::SleepLog;

class SmbusLockTest : public ::testing::Test {
 protected:
  testing_support::UniqueNamespace ns_;
};

template <typename Fn>
void OnOtherThread(Fn fn) {
  std::thread t(fn);
  t.join();
}

TEST_F(SmbusLockTest, WithoutAHandleNothingHappens) {
  SleepLog sleeps;
  SmbusLock lock;
  EXPECT_FALSE(lock.HasHandle());
  EXPECT_EQ(lock.Acquire(50, 3000, 10), 0);  // at once: no 150-second wait
  EXPECT_EQ(lock.IsOwned(), 0);
  lock.Release();
  lock.Close();
  EXPECT_TRUE(sleeps.Sleeps().empty());
}

TEST_F(SmbusLockTest, OpenCreatesOrOpensTheOneMutex) {
  EXPECT_EQ(win::NamedMutex::Open(kSmbusMutexName), nullptr);
  SmbusLock first, second;
  EXPECT_EQ(first.Open(), 1);  // creates it
  EXPECT_EQ(first.Open(), 1);  // keeps its handle
  EXPECT_NE(win::NamedMutex::Open(kSmbusMutexName), nullptr);
  EXPECT_EQ(second.Open(), 1);  // opens it
  ASSERT_EQ(first.Acquire(1, 0, 10), 1);
  OnOtherThread([&] { EXPECT_EQ(second.Acquire(1, 0, 10), 0); });
  first.Close();
  EXPECT_FALSE(first.HasHandle());
  EXPECT_EQ(first.IsOwned(), 0);
  OnOtherThread([&] {
    EXPECT_EQ(second.Acquire(1, 0, 10), 1);  // closing gave it up
    second.Release();
  });
  second.Close();
  EXPECT_EQ(win::NamedMutex::Open(kSmbusMutexName), nullptr);  // gone with the last handle
}

TEST_F(SmbusLockTest, AcquireWhenOwnedCountsNothingAndOneReleaseFreesIt) {
  SmbusLock lock, other;
  ASSERT_EQ(lock.Open(), 1);
  ASSERT_EQ(other.Open(), 1);
  ASSERT_EQ(lock.Acquire(1, 0, 10), 1);
  EXPECT_EQ(lock.Acquire(1, 0, 10), 1);
  EXPECT_EQ(lock.IsOwned(), 1);
  lock.Release();
  EXPECT_EQ(lock.IsOwned(), 0);
  OnOtherThread([&] {
    EXPECT_EQ(other.Acquire(1, 0, 10), 1);
    other.Release();
  });
  lock.Release();  // a second release does nothing
  EXPECT_EQ(lock.IsOwned(), 0);
}

TEST_F(SmbusLockTest, HeldElsewhereEveryTimedOutAttemptPausesOneToMaxMs) {
  SmbusLock holder, waiter;
  ASSERT_EQ(holder.Open(), 1);
  ASSERT_EQ(waiter.Open(), 1);
  ASSERT_EQ(holder.Acquire(1, 0, 10), 1);
  struct Case {
    int tries, waitMs, maxBackoffMs;
    unsigned low, high;
  } cases[] = {{50, 0, 10, 1, 10}, {3, 5, 10, 1, 10}, {20, 0, 1, 1, 1}, {20, 0, 0, 1, 1},
               {20, 0, -10, 1, 1}, {20, 0, 1000, 1, 1000}};
  for (const Case& c : cases) {
    SleepLog sleeps;
    OnOtherThread([&] { EXPECT_EQ(waiter.Acquire(c.tries, c.waitMs, c.maxBackoffMs), 0); });
    const auto pauses = sleeps.Sleeps();
    EXPECT_EQ(pauses.size(), static_cast<size_t>(c.tries)) << c.maxBackoffMs;
    for (unsigned p : pauses) {
      EXPECT_GE(p, c.low) << c.maxBackoffMs;
      EXPECT_LE(p, c.high) << c.maxBackoffMs;
    }
  }
  EXPECT_EQ(waiter.IsOwned(), 0);
}

// The exit request ends the attempts in the middle of a 3-second wait: no
// attempt runs out (no back-off pause follows), and the lock is not obtained.
// While the flag stays false, the waits are those without it.
TEST_F(SmbusLockTest, AnExitRequestEndsTheWaitAndTheLockIsNotObtained) {
  SmbusLock holder, waiter;
  ASSERT_EQ(holder.Open(), 1);
  ASSERT_EQ(waiter.Open(), 1);
  ASSERT_EQ(holder.Acquire(1, 0, 10), 1);
  std::atomic<bool> exitRequested{false};
  {
    SleepLog sleeps;
    OnOtherThread([&] { EXPECT_EQ(waiter.Acquire(3, 120, 10, &exitRequested), 0); });
    EXPECT_EQ(sleeps.Sleeps().size(), 3u) << "three whole attempts, each with its pause";
  }
  SleepLog sleeps;
  std::thread wait([&] { EXPECT_EQ(waiter.Acquire(50, 3000, 10, &exitRequested), 0); });
  std::this_thread::sleep_for(std::chrono::milliseconds(200));  // well into the first wait
  exitRequested = true;
  wait.join();
  EXPECT_TRUE(sleeps.Sleeps().empty()) << "an attempt ran out its 3 seconds";
  EXPECT_EQ(waiter.IsOwned(), 0);
  // Once requested, nothing more is waited for, although the lock is free now.
  holder.Release();
  OnOtherThread([&] { EXPECT_EQ(waiter.Acquire(50, 3000, 10, &exitRequested), 0); });
  EXPECT_TRUE(sleeps.Sleeps().empty());
  EXPECT_EQ(waiter.IsOwned(), 0);
}

TEST_F(SmbusLockTest, AfterAnOwnerThreadEndedTheNextAttemptSucceeds) {
  SmbusLock lock;
  ASSERT_EQ(lock.Open(), 1);
  auto ended = std::make_unique<SmbusLock>();
  OnOtherThread([&] {  // the thread ends holding it
    ASSERT_EQ(ended->Open(), 1);
    ASSERT_EQ(ended->Acquire(1, 0, 10), 1);
  });
  SleepLog sleeps;
  EXPECT_EQ(lock.Acquire(2, 3000, 10), 1);  // abandoned, released, then obtained
  EXPECT_TRUE(sleeps.Sleeps().empty());
  lock.Release();
  // The abandoned ownership was given back, not kept under the new one: after
  // one release the mutex is free for everyone.
  SmbusLock other;
  ASSERT_EQ(other.Open(), 1);
  OnOtherThread([&] {
    EXPECT_EQ(other.Acquire(1, 0, 10), 1);
    other.Release();
  });
  ended.reset();  // its owned flag is stale; the release it attempts is refused
}

TEST_F(SmbusLockTest, AnAbandonedAttemptGivesTheMutexBackAtOnce) {
  SmbusLock lock, other;
  ASSERT_EQ(lock.Open(), 1);
  ASSERT_EQ(other.Open(), 1);
  auto ended = std::make_unique<SmbusLock>();
  OnOtherThread([&] {
    ASSERT_EQ(ended->Open(), 1);
    ASSERT_EQ(ended->Acquire(1, 0, 10), 1);
  });
  // The one attempt finds the owner gone: it counts as not obtained, and the
  // mutex is free at once for another thread.
  EXPECT_EQ(lock.Acquire(1, 0, 10), 0);
  EXPECT_EQ(lock.IsOwned(), 0);
  OnOtherThread([&] {
    EXPECT_EQ(other.Acquire(1, 0, 10), 1);
    other.Release();
  });
  ended.reset();
}

TEST(SmbusRandom, ConstructionSeedsWithTheCalendarTime) {
  const std::time_t before = std::time(nullptr);
  SmbusLock lock;
  const int drawn = NextSmbusRandom();
  const std::time_t after = std::time(nullptr);
  bool matches = false;
  for (std::time_t t = before; t <= after; ++t) {
    SeedSmbusRandom(static_cast<unsigned>(t));
    matches = matches || NextSmbusRandom() == drawn;
  }
  EXPECT_TRUE(matches);
}

TEST(SmbusRandom, FifteenBitNumbersRepeatablePerSeed) {
  SeedSmbusRandom(1);
  EXPECT_EQ(NextSmbusRandom(), 41);  // the classic rand() sequence for seed 1
  EXPECT_EQ(NextSmbusRandom(), 18467);
  EXPECT_EQ(NextSmbusRandom(), 6334);
  SeedSmbusRandom(12345);
  int lowest = kSmbusRandomMax, highest = 0;
  for (int i = 0; i < 200000; ++i) {
    const int r = NextSmbusRandom();
    ASSERT_GE(r, 0);
    ASSERT_LE(r, kSmbusRandomMax);
    lowest = std::min(lowest, r);
    highest = std::max(highest, r);
  }
  EXPECT_LT(lowest, 16);
  EXPECT_GT(highest, kSmbusRandomMax - 16);
}

TEST(SmbusRandom, BackoffCoversOneToMaxExactly) {
  for (int max : {1, 2, 10, 1000}) {
    std::set<unsigned> seen;
    for (int r = 0; r <= kSmbusRandomMax; ++r) seen.insert(SmbusBackoffPause(r, max));
    EXPECT_EQ(*seen.begin(), 1u) << max;
    EXPECT_EQ(*seen.rbegin(), static_cast<unsigned>(max)) << max;
    EXPECT_EQ(seen.size(), static_cast<size_t>(max)) << max;
  }
  EXPECT_EQ(SmbusBackoffPause(kSmbusRandomMax, 10), 10u);
  EXPECT_EQ(SmbusBackoffPause(3276, 10), 1u);  // 32760 / 32768 drops to 0
  EXPECT_EQ(SmbusBackoffPause(3277, 10), 2u);
  EXPECT_EQ(SmbusBackoffPause(0, 0), 1u);
  EXPECT_EQ(SmbusBackoffPause(kSmbusRandomMax, -50), 1u);
  EXPECT_EQ(SmbusBackoffPause(kSmbusRandomMax, INT_MAX), 2147418112u);  // no overflow
}

}  // namespace
