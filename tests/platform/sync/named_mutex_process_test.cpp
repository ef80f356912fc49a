// Named mutexes between processes: sharing, abandonment by a killed owner,
// and the Windows lifetime after a crash (what makes "_VANTRELL_" a sound
// single-instance marker).
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/sync/named_mutex.h"
#include "tests/platform/child_process.h"
#include "tests/platform/temp_folder.h"
#include "tests/platform/unique_namespace.h"

namespace {

using testing_support::Child;
using win::NamedMutex;

class NamedMutexProcessTest : public ::testing::Test {
 protected:
  // A namespace for each test, so the fixed names below don't meet objects of another test or of a
  // running program.
  testing_support::UniqueNamespace ns_;
};

TEST_F(NamedMutexProcessTest, AnotherProcessSeesAndExcludes) {
  Child holder([] {
    // Static, so the handle outlives this function. A local one would close on return, and the
    // mutex would be gone before the parent looks.
    static auto m = NamedMutex::Create("Access_SMBUS.HTP.Method", false);
    return m && m->Wait(0) == win::WAIT_OBJECT_0;
  });
  ASSERT_TRUE(holder.Ok());
  auto m = NamedMutex::Open("Access_SMBUS.HTP.Method");
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->Wait(0), win::WAIT_TIMEOUT);
  // Takes the timed path, where the call above only polls.
  EXPECT_EQ(m->Wait(30), win::WAIT_TIMEOUT);
  EXPECT_FALSE(m->Release());
  holder.Kill();
}

TEST_F(NamedMutexProcessTest, AKilledOwnerAbandonsIt) {
  // Opened before the holder starts and kept, so the object outlives the killed process and can
  // report the abandonment.
  auto m = NamedMutex::Create("Access_SMBUS.HTP.Method", false);
  ASSERT_NE(m, nullptr);
  Child holder([] {
    static auto mine = NamedMutex::Open("Access_SMBUS.HTP.Method");
    return mine && mine->Wait(0) == win::WAIT_OBJECT_0;
  });
  ASSERT_TRUE(holder.Ok());
  EXPECT_EQ(m->Wait(0), win::WAIT_TIMEOUT);
  holder.Kill();
  // An abandoned wait still gives ownership, which is why the release succeeds. The wait after it
  // is an ordinary one again.
  EXPECT_EQ(m->Wait(0), win::WAIT_ABANDONED);
  EXPECT_TRUE(m->Release());
  EXPECT_EQ(m->Wait(0), win::WAIT_OBJECT_0);
  EXPECT_TRUE(m->Release());
}

TEST_F(NamedMutexProcessTest, WhatACrashedProcessLeftDoesNotExist) {
  Child first([] {
    static auto marker = NamedMutex::Create("_VANTRELL_", false);
    return marker != nullptr;
  });
  ASSERT_TRUE(first.Ok());
  // This handle closes at the end of the statement, so the child holds the only one when it is
  // killed. A handle kept here would keep the object alive.
  EXPECT_NE(NamedMutex::Open("_VANTRELL_"), nullptr);  // it runs: a second monitor would stop
  first.Kill();
  ASSERT_TRUE(testing_support::Exists(ns_.SegmentPath("_VANTRELL_")));  // the crash left it

  win::DWORD error = 0;
  EXPECT_EQ(NamedMutex::Open("_VANTRELL_", &error), nullptr);
  EXPECT_EQ(error, win::ERROR_FILE_NOT_FOUND);
  // Starts as true so that Create must write the false.
  bool existed = true;
  auto next = NamedMutex::Create("_VANTRELL_", false, &existed);
  ASSERT_NE(next, nullptr);
  EXPECT_FALSE(existed);
}

TEST_F(NamedMutexProcessTest, AStaleSegmentOwnedAtTheCrashStartsFresh) {
  Child first([] {
    static auto m = NamedMutex::Create("Access_SMBUS.HTP.Method", false);
    return m && m->Wait(0) == win::WAIT_OBJECT_0;
  });
  ASSERT_TRUE(first.Ok());
  // No other handle exists, so the object ends with its owner and the next wait reports no
  // abandonment.
  first.Kill();
  bool existed = true;
  auto m = NamedMutex::Create("Access_SMBUS.HTP.Method", false, &existed);
  ASSERT_NE(m, nullptr);
  EXPECT_FALSE(existed);
  EXPECT_EQ(m->Wait(0), win::WAIT_OBJECT_0);  // a new mutex: not abandoned, not held
  EXPECT_TRUE(m->Release());
}

TEST_F(NamedMutexProcessTest, AForkedChildClosingItsCopiesLeavesTheParentsObject) {
  // The fork below copies this handle object without opening the mutex again in the child.
  auto m = NamedMutex::Create("_VANTRELL_", false);
  ASSERT_NE(m, nullptr);
  pid_t pid = fork();
  if (pid == 0) {
    m.reset();  // the child's last handle: must not remove the parent's object
    // Ends the child without running exit handlers or the rest of the test in it.
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  // Asks from a third process, as the parent's own handle would say little about what others can
  // find.
  Child probe([] { return NamedMutex::Open("_VANTRELL_") != nullptr; });
  EXPECT_TRUE(probe.Ok());
  EXPECT_TRUE(testing_support::Exists(ns_.SegmentPath("_VANTRELL_")));
}

TEST_F(NamedMutexProcessTest, TheLastCloseInAnyProcessRemovesIt) {
  auto m = NamedMutex::Create("_VANTRELL_", false);
  Child other([] {
    static auto mine = NamedMutex::Open("_VANTRELL_");
    return mine != nullptr;
  });
  ASSERT_TRUE(other.Ok());
  m.reset();
  EXPECT_TRUE(testing_support::Exists(ns_.SegmentPath("_VANTRELL_")));
  // A normal exit destroys the child's static handle, which is now the last one.
  EXPECT_EQ(WEXITSTATUS(other.Finish()), 0);  // exits normally: its handle closes
  EXPECT_EQ(NamedMutex::Open("_VANTRELL_"), nullptr);
}

}  // namespace
