// Named mutexes within one process: names, Windows lifetime, per-thread
// ownership with recursion, timed waits, abandonment by an ending thread.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <thread>

#include "platform/sync/named_mutex.h"
#include "tests/platform/temp_folder.h"
#include "tests/platform/unique_namespace.h"

namespace {

using win::NamedMutex;

class NamedMutexTest : public ::testing::Test {
 protected:
  // Keeps the object names apart from those of other tests and gives the path of the segment
  // behind a name.
  testing_support::UniqueNamespace ns_;
};

// Runs fn on a thread of its own and waits for it.
template <typename Fn>
void OnOtherThread(Fn fn) {
  // The join lets fn use the caller's locals by reference. The thread has ended when this returns,
  // so a mutex it still owned is abandoned by then.
  std::thread t(fn);
  t.join();
}

TEST_F(NamedMutexTest, CreateOpenAndTheLastCloseEndsTheObject) {
  win::DWORD error = 0;
  EXPECT_EQ(NamedMutex::Open("_VANTRELL_", &error), nullptr);
  EXPECT_EQ(error, win::ERROR_FILE_NOT_FOUND);
  // The error goes both to the out parameter and to the thread's last error.
  EXPECT_EQ(win::GetLastError(), win::ERROR_FILE_NOT_FOUND);

  bool existed = true;
  auto first = NamedMutex::Create("_VANTRELL_", false, &existed, &error);
  ASSERT_NE(first, nullptr);
  EXPECT_FALSE(existed);
  EXPECT_EQ(error, win::ERROR_SUCCESS);
  EXPECT_EQ(first->Name(), "_VANTRELL_");

  auto second = NamedMutex::Create("_VANTRELL_", false, &existed, &error);
  ASSERT_NE(second, nullptr);
  EXPECT_TRUE(existed);
  // This code comes with a usable handle; it tells the caller that the mutex was there before and
  // is no failure.
  EXPECT_EQ(error, win::ERROR_ALREADY_EXISTS);
  EXPECT_EQ(win::GetLastError(), win::ERROR_ALREADY_EXISTS);
  auto third = NamedMutex::Open("_VANTRELL_", &error);
  ASSERT_NE(third, nullptr);
  EXPECT_EQ(error, win::ERROR_SUCCESS);

  const std::string segment = ns_.SegmentPath("_VANTRELL_");
  struct stat st {};
  ASSERT_EQ(stat(segment.c_str(), &st), 0);
  // Only the owner may read or write the segment; the mask drops the file type bits.
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  first.reset();
  second.reset();
  // The handle opened here closes with the statement, leaving third as the last one.
  EXPECT_NE(NamedMutex::Open("_VANTRELL_"), nullptr);  // one handle still open
  third.reset();
  EXPECT_EQ(NamedMutex::Open("_VANTRELL_", &error), nullptr);
  EXPECT_EQ(error, win::ERROR_FILE_NOT_FOUND);
  EXPECT_FALSE(testing_support::Exists(segment));
}

TEST_F(NamedMutexTest, ASegmentOthersCanReachIsRefused) {
  // A live object whose segment another user could open, and a leftover file
  // of that kind: neither is taken, by Open or by Create.
  auto live = NamedMutex::Create("_VANTRELL_", false);
  ASSERT_NE(live, nullptr);
  const std::string livePath = ns_.SegmentPath("_VANTRELL_");
  const std::string stalePath = ns_.SegmentPath("Access_SMBUS.HTP.Method");
  // 0644 lets others read and 0660 below opens the file to the group; either is enough for a
  // refusal. The object is still open in this process, so a name already in use is checked again
  // too.
  ASSERT_EQ(chmod(livePath.c_str(), 0644), 0);
  testing_support::WriteFile(stalePath, "");
  ASSERT_EQ(chmod(stalePath.c_str(), 0660), 0);
  for (const char* name : {"_VANTRELL_", "Access_SMBUS.HTP.Method"}) {
    win::DWORD error = 0;
    EXPECT_EQ(NamedMutex::Open(name, &error), nullptr) << name;
    EXPECT_EQ(error, win::ERROR_ACCESS_DENIED) << name;
    // Reset so that the code checked below must come from Create and not from the Open before it.
    error = 0;
    EXPECT_EQ(NamedMutex::Create(name, false, nullptr, &error), nullptr) << name;
    EXPECT_EQ(error, win::ERROR_ACCESS_DENIED) << name;
  }
  // No handle ever took this file, so no close would remove it.
  unlink(stalePath.c_str());
}

TEST_F(NamedMutexTest, NamesAreCheckedAndKeptApart) {
  // "Global\" has nothing left after its prefix and counts as an empty name. A backslash anywhere
  // else is refused, while a slash is an ordinary character.
  struct Case {
    const char* name;
    bool valid;
  } cases[] = {
      {"", false},          {"a\\b", false},        {"Global\\", false},
      {"Access_SMBUS.HTP.Method", true}, {"with space-and/slash", true}, {"日本語", true},
  };
  for (const Case& c : cases) {
    win::DWORD error = 0;
    // Closes at the end of each turn, before the next name is tried.
    auto m = NamedMutex::Create(c.name, false, nullptr, &error);
    EXPECT_EQ(m != nullptr, c.valid) << c.name;
    if (!c.valid) {
      EXPECT_EQ(error, win::ERROR_INVALID_NAME) << c.name;
    }
  }
  auto a = NamedMutex::Create("x-y", false);
  bool existed = true;
  auto b = NamedMutex::Create("x_y", false, &existed);  // escaping keeps them apart
  EXPECT_FALSE(existed);
  auto c = NamedMutex::Create("Local\\x-y", false, &existed);  // one session: same object
  EXPECT_TRUE(existed);
  auto d = NamedMutex::Create("X-Y", false, &existed);  // names are case-sensitive
  EXPECT_FALSE(existed);
}

TEST_F(NamedMutexTest, NamespacesSeparateObjects) {
  auto here = NamedMutex::Create("Access_SMBUS.HTP.Method", false);
  ASSERT_NE(here, nullptr);
  {
    // Takes over from the fixture's namespace until the block ends; the last line of the test
    // finds the first object again.
    testing_support::UniqueNamespace other;
    EXPECT_EQ(NamedMutex::Open("Access_SMBUS.HTP.Method"), nullptr);
    bool existed = true;
    auto there = NamedMutex::Create("Access_SMBUS.HTP.Method", false, &existed);
    EXPECT_FALSE(existed);
    // Both can be owned at once: they are different mutexes.
    EXPECT_EQ(there->Wait(0), win::WAIT_OBJECT_0);
    // Has to run on another thread: on this one the wait would succeed even for a single mutex,
    // through recursion.
    OnOtherThread([&] { EXPECT_EQ(here->Wait(0), win::WAIT_OBJECT_0); here->Release(); });
    there->Release();
  }
  EXPECT_NE(NamedMutex::Open("Access_SMBUS.HTP.Method"), nullptr);
}

TEST_F(NamedMutexTest, OwnershipIsPerThreadAndRecursive) {
  auto m = NamedMutex::Create("Access_SMBUS.HTP.Method", false);
  auto other = NamedMutex::Open("Access_SMBUS.HTP.Method");
  ASSERT_NE(m, nullptr);
  ASSERT_NE(other, nullptr);

  // Three waits through two handles make three levels: the count belongs to the thread and the
  // mutex, not to the handle. Two releases leave one level, the third frees it and the fourth
  // fails.
  EXPECT_EQ(m->Wait(0), win::WAIT_OBJECT_0);
  EXPECT_EQ(m->Wait(win::INFINITE), win::WAIT_OBJECT_0);  // recursion, no deadlock
  EXPECT_EQ(other->Wait(10), win::WAIT_OBJECT_0);  // same thread, second handle
  OnOtherThread([&] {
    // Polls first and then waits 20 ms below, so both paths must refuse a thread that isn't the
    // owner.
    EXPECT_EQ(m->Wait(0), win::WAIT_TIMEOUT);
    EXPECT_EQ(other->Wait(20), win::WAIT_TIMEOUT);
    EXPECT_FALSE(m->Release());
    EXPECT_EQ(win::GetLastError(), win::ERROR_NOT_OWNER);
  });
  EXPECT_TRUE(other->Release());
  EXPECT_TRUE(m->Release());
  OnOtherThread([&] { EXPECT_EQ(m->Wait(0), win::WAIT_TIMEOUT); });  // one level still held
  EXPECT_TRUE(m->Release());
  EXPECT_FALSE(m->Release());
  EXPECT_EQ(win::GetLastError(), win::ERROR_NOT_OWNER);
  OnOtherThread([&] {
    EXPECT_EQ(m->Wait(0), win::WAIT_OBJECT_0);
    EXPECT_TRUE(m->Release());
  });
}

TEST_F(NamedMutexTest, InitialOwnerOnlyForANewMutex) {
  // Ownership starts at one level without a wait, so a single release at the end frees it and the
  // second fails.
  auto m = NamedMutex::Create("_VANTRELL_", true);
  ASSERT_NE(m, nullptr);
  OnOtherThread([&] {
    EXPECT_EQ(m->Wait(0), win::WAIT_TIMEOUT);
    bool existed = false;
    // The request for ownership is ignored for a mutex that exists; the caller has to wait like
    // others.
    auto again = NamedMutex::Create("_VANTRELL_", true, &existed);
    EXPECT_TRUE(existed);
    EXPECT_EQ(again->Wait(0), win::WAIT_TIMEOUT);  // asking for it did not take it
  });
  EXPECT_TRUE(m->Release());
  EXPECT_FALSE(m->Release());
}

TEST_F(NamedMutexTest, AThreadThatEndsOwningAbandonsIt) {
  auto m = NamedMutex::Create("Access_SMBUS.HTP.Method", false);
  ASSERT_NE(m, nullptr);
  OnOtherThread([&] {
    EXPECT_EQ(m->Wait(0), win::WAIT_OBJECT_0);
    EXPECT_EQ(m->Wait(0), win::WAIT_OBJECT_0);  // twice: abandonment ends both levels
  });
  EXPECT_EQ(m->Wait(win::INFINITE), win::WAIT_ABANDONED);  // and the waiter owns it
  OnOtherThread([&] { EXPECT_EQ(m->Wait(0), win::WAIT_TIMEOUT); });
  EXPECT_TRUE(m->Release());
  // The waiter starts with one level of its own and doesn't inherit the two left by the ended
  // thread.
  EXPECT_FALSE(m->Release());
  EXPECT_EQ(m->Wait(0), win::WAIT_OBJECT_0);  // consistent again: an ordinary wait
  EXPECT_TRUE(m->Release());
}

TEST_F(NamedMutexTest, ATimedWaitEndsWhenTheOwnerReleases) {
  auto m = NamedMutex::Create("Access_SMBUS.HTP.Method", false);
  ASSERT_NE(m, nullptr);
  ASSERT_EQ(m->Wait(0), win::WAIT_OBJECT_0);
  // Says only that the waiter is about to wait. The release may come before or during its wait,
  // and the result must be the same.
  std::atomic<bool> waiting{false};
  win::DWORD result = 0;
  std::thread waiter([&] {
    waiting = true;
    // The minute is a limit for a failing run; the release should end the wait long before.
    result = m->Wait(60000);
    // Without this the thread would end as owner and abandon the mutex.
    if (result == win::WAIT_OBJECT_0) m->Release();
  });
  while (!waiting) std::this_thread::yield();
  EXPECT_TRUE(m->Release());
  waiter.join();
  // Read after the join, so the plain variable needs no lock.
  EXPECT_EQ(result, win::WAIT_OBJECT_0);
}

TEST_F(NamedMutexTest, ClosingTheLastHandleGivesUpTheClosersOwnership) {
  auto m = NamedMutex::Create("Access_SMBUS.HTP.Method", false);
  ASSERT_EQ(m->Wait(0), win::WAIT_OBJECT_0);
  ASSERT_EQ(m->Wait(0), win::WAIT_OBJECT_0);
  // Both levels are still held here, and the close must drop them together.
  m.reset();
  auto again = NamedMutex::Create("Access_SMBUS.HTP.Method", false);
  OnOtherThread([&] {
    // An ordinary wait result: a leftover owner would give a timeout, and a closing taken for a
    // crash would give an abandoned wait.
    EXPECT_EQ(again->Wait(0), win::WAIT_OBJECT_0);
    again->Release();
  });
}

}  // namespace
