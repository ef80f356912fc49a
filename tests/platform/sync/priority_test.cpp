// Thread priorities and process priority classes over nice values and
// SCHED_IDLE, read back from the kernel; refusals through injected
// operations and, for real, in a child process without privileges.
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <map>
#include <set>
#include <thread>
#include <vector>

#include "platform/sync/priority_ops.h"
#include "platform/sync/thread.h"

namespace {

using namespace win;

// A nice value of -1 is valid and also getpriority's error return, so errno is cleared first and
// decides. On Linux, PRIO_PROCESS with a thread id reads that one thread, not the whole process.
int NiceOf(pid_t tid) {
  errno = 0;
  int v = getpriority(PRIO_PROCESS, static_cast<id_t>(tid));
  EXPECT_EQ(errno, 0);
  return v;
}

// A failed lookup gives -1, which compares unequal and so reads as not idle.
bool IsIdlePolicy(pid_t tid) { return sched_getscheduler(tid) == SCHED_IDLE; }

// A worker that only waits for its stop; its kernel thread id is Id().
std::unique_ptr<Thread> Idler() {
  // The hour's sleep keeps the thread id valid while a test reads it. Destroying the Thread stops
  // the sleep and joins, so no test waits it out.
  return Thread::Create([] { Sleep(3600 * 1000); });
}

// Puts the process back to the normal class, whatever a test did.
class Priority : public ::testing::Test {
 protected:
  // A skip here keeps the test body from running, but TearDown still runs.
  void SetUp() override {
    if (geteuid() != 0) GTEST_SKIP() << "raising priorities needs root here";
  }
  // The class belongs to the whole process, so the next test in this binary would start with it.
  void TearDown() override { SetPriorityClass(NORMAL_PRIORITY_CLASS); }
};

// The expected nice value is the class base (0 normal, -10 high, 19 idle) minus two per relative
// level, held within the kernel's range. High with LOWEST gives -10 + 4 = -6; idle with LOWEST
// would give 23 and stays at 19; idle with HIGHEST gives 15.
TEST_F(Priority, RelativePrioritiesMapOntoNiceValuesOfTheClass) {
  struct Case {
    DWORD cls;
    int relative;
    int nice;
  };
  const Case cases[] = {
      {NORMAL_PRIORITY_CLASS, THREAD_PRIORITY_NORMAL, 0},
      {NORMAL_PRIORITY_CLASS, THREAD_PRIORITY_BELOW_NORMAL, 2},
      {NORMAL_PRIORITY_CLASS, THREAD_PRIORITY_LOWEST, 4},
      {NORMAL_PRIORITY_CLASS, THREAD_PRIORITY_ABOVE_NORMAL, -2},
      {NORMAL_PRIORITY_CLASS, THREAD_PRIORITY_HIGHEST, -4},
      {HIGH_PRIORITY_CLASS, THREAD_PRIORITY_NORMAL, -10},
      {HIGH_PRIORITY_CLASS, THREAD_PRIORITY_BELOW_NORMAL, -8},
      {HIGH_PRIORITY_CLASS, THREAD_PRIORITY_LOWEST, -6},
      {IDLE_PRIORITY_CLASS, THREAD_PRIORITY_NORMAL, 19},
      {IDLE_PRIORITY_CLASS, THREAD_PRIORITY_LOWEST, 19},
      {IDLE_PRIORITY_CLASS, THREAD_PRIORITY_HIGHEST, 15},
  };
  // One worker goes through all rows without a reset, so each row also tests the change from the
  // row before it.
  auto t = Idler();
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "class 0x" << std::hex << c.cls << std::dec
                                    << " relative " << c.relative);
    ASSERT_TRUE(SetPriorityClass(c.cls));
    ASSERT_TRUE(t->SetPriority(c.relative));
    EXPECT_EQ(t->GetPriority(), c.relative);
    // GetPriority reports the level the layer holds; this asks the kernel whether that level took
    // effect.
    EXPECT_EQ(NiceOf(static_cast<pid_t>(t->Id())), c.nice);
  }
}

TEST_F(Priority, IdleThreadPriorityIsSchedIdleAndBack) {
  auto t = Idler();
  pid_t tid = static_cast<pid_t>(t->Id());
  ASSERT_TRUE(t->SetPriority(THREAD_PRIORITY_IDLE));
  EXPECT_TRUE(IsIdlePolicy(tid));
  EXPECT_EQ(t->GetPriority(), THREAD_PRIORITY_IDLE);
  // A class change leaves an idle thread idle.
  ASSERT_TRUE(SetPriorityClass(HIGH_PRIORITY_CLASS));
  EXPECT_TRUE(IsIdlePolicy(tid));
  ASSERT_TRUE(t->SetPriority(THREAD_PRIORITY_NORMAL));
  EXPECT_FALSE(IsIdlePolicy(tid));
  // The class was raised while the thread was idle, so its nice value must follow on leaving
  // SCHED_IDLE: base -10 with level 0.
  EXPECT_EQ(NiceOf(tid), -10);
}

TEST_F(Priority, ClassAppliesToEveryThreadOfTheProcessAndLaterOnes) {
  auto below = Idler();
  ASSERT_TRUE(below->SetPriority(THREAD_PRIORITY_BELOW_NORMAL));
  // A thread that the layer did not make counts as a normal-level thread.
  std::atomic<pid_t> foreignTid{0};
  // Holds the foreign thread alive until its nice value has been read for both classes.
  std::atomic<bool> release{false};
  std::thread foreign([&] {
    // std::thread does not give out a kernel thread id, so the thread publishes its own; the loop
    // below waits for it to become non-zero.
    foreignTid = gettid();
    while (!release) ::usleep(1000);
  });
  while (foreignTid == 0) ::usleep(1000);

  ASSERT_TRUE(SetPriorityClass(HIGH_PRIORITY_CLASS));
  EXPECT_EQ(GetPriorityClass(), HIGH_PRIORITY_CLASS);
  EXPECT_EQ(NiceOf(gettid()), -10);
  // The thread keeps its own level under the new class: -10 + 2 = -8.
  EXPECT_EQ(NiceOf(static_cast<pid_t>(below->Id())), -8);
  EXPECT_EQ(NiceOf(foreignTid), -10);
  // Made after the class change and given no priority of its own, it must start at the class base.
  auto later = Idler();
  EXPECT_EQ(NiceOf(static_cast<pid_t>(later->Id())), -10);

  ASSERT_TRUE(SetPriorityClass(IDLE_PRIORITY_CLASS));
  EXPECT_EQ(GetPriorityClass(), IDLE_PRIORITY_CLASS);
  // The below-normal worker would come to 21 and is held at 19, so all four threads agree here.
  for (pid_t tid : {gettid(), static_cast<pid_t>(below->Id()), foreignTid.load(),
                    static_cast<pid_t>(later->Id())}) {
    EXPECT_EQ(NiceOf(tid), 19);
  }
  // Must come before the join, which would otherwise wait forever.
  release = true;
  foreign.join();
}

TEST_F(Priority, UnknownValuesAreRefused) {
  auto t = Idler();
  // 3 and -3 lie just outside the relative levels LOWEST (-2) to HIGHEST (2).
  EXPECT_FALSE(t->SetPriority(3));
  EXPECT_FALSE(t->SetPriority(-3));
  EXPECT_EQ(t->GetPriority(), THREAD_PRIORITY_NORMAL);
  EXPECT_FALSE(SetPriorityClass(0x100));  // REALTIME_PRIORITY_CLASS is not offered
  EXPECT_FALSE(SetPriorityClass(0));
  EXPECT_EQ(GetPriorityClass(), NORMAL_PRIORITY_CLASS);
}

// Operations that behave like the kernel for a user without CAP_SYS_NICE and
// with RLIMIT_NICE 0: a nice value may only go up, and SCHED_IDLE is one way.
struct Unprivileged {
  // Static because the operations are plain functions without an object. A thread missing from the
  // map counts as nice 0.
  static inline std::map<pid_t, int> nice;
  static inline std::vector<pid_t> refuseAlways;  // refuse even lowering
  static inline std::set<pid_t> idle;
  static inline bool raiseAllowed = false;  // as with CAP_SYS_NICE

  // Returns the error number itself, not -1 with errno. The refusal list is checked first, so it
  // holds even when raiseAllowed is set. Otherwise 0 to 4 is stored, 4 to 0 gives EACCES, and an
  // unchanged value passes.
  static int SetNice(pid_t tid, int value) {
    for (pid_t r : refuseAlways)
      if (r == tid) return EPERM;
    int current = 0;
    GetNice(tid, &current);
    if (value < current && !raiseAllowed) return EACCES;
    nice[tid] = value;
    return 0;
  }
  static int GetNice(pid_t tid, int* value) {
    // Looks up with find so that a read adds no entry; the map then holds just the threads whose
    // nice value was set.
    auto it = nice.find(tid);
    *value = it == nice.end() ? 0 : it->second;
    return 0;
  }
  static int SetIdle(pid_t tid, bool toIdle) {
    // Leaving idle fails only for a thread that is idle; for others the erase does nothing and the
    // comma expression yields 0.
    if (!toIdle) return idle.count(tid) && !raiseAllowed ? EPERM : (idle.erase(tid), 0);
    idle.insert(tid);
    return 0;
  }
  static int IsIdle(pid_t tid) { return idle.count(tid) ? 1 : 0; }
};

class PriorityRefusal : public ::testing::Test {
 protected:
  void SetUp() override {
    Unprivileged::nice.clear();
    Unprivileged::refuseAlways.clear();
    Unprivileged::idle.clear();
    Unprivileged::raiseAllowed = false;
    previous_ = detail::SetPriorityOps({Unprivileged::SetNice, Unprivileged::GetNice,
                                        Unprivileged::SetIdle, Unprivileged::IsIdle});
  }
  void TearDown() override {
    // The real operations go back first: under the fake ones, a return from the idle class to
    // normal would be refused as a raise from 19 to 0.
    detail::SetPriorityOps(previous_);
    SetPriorityClass(NORMAL_PRIORITY_CLASS);
  }
  detail::PriorityOps previous_{};
};

TEST_F(PriorityRefusal, RaisingIsRefusedAndNothingChanges) {
  auto t = Idler();
  pid_t tid = static_cast<pid_t>(t->Id());
  // Needs 0 to -10, which the fake kernel refuses; the recorded class must then stay as it was.
  EXPECT_FALSE(SetPriorityClass(HIGH_PRIORITY_CLASS));
  EXPECT_EQ(GetPriorityClass(), NORMAL_PRIORITY_CLASS);
  EXPECT_FALSE(t->SetPriority(THREAD_PRIORITY_ABOVE_NORMAL));
  EXPECT_EQ(t->GetPriority(), THREAD_PRIORITY_NORMAL);
  // Lowering is allowed, and there is no way back up.
  EXPECT_TRUE(t->SetPriority(THREAD_PRIORITY_LOWEST));
  EXPECT_EQ(Unprivileged::nice[tid], 4);
  EXPECT_TRUE(SetPriorityClass(IDLE_PRIORITY_CLASS));
  EXPECT_EQ(Unprivileged::nice[gettid()], 19);
  // Going from 19 to 0 is a raise, so the idle class stays both recorded and in force.
  EXPECT_FALSE(SetPriorityClass(NORMAL_PRIORITY_CLASS));
  EXPECT_EQ(GetPriorityClass(), IDLE_PRIORITY_CLASS);
  EXPECT_EQ(Unprivileged::nice[gettid()], 19);
  EXPECT_TRUE(t->SetPriority(THREAD_PRIORITY_IDLE));
  EXPECT_FALSE(t->SetPriority(THREAD_PRIORITY_NORMAL)) << "SCHED_IDLE cannot be left";
  EXPECT_EQ(t->GetPriority(), THREAD_PRIORITY_IDLE);
}

TEST_F(PriorityRefusal, APartialClassChangeIsTakenBack) {
  auto first = Idler();
  auto second = Idler();
  // Taking the change back means going from 19 to 0, which an unprivileged user could not do.
  Unprivileged::raiseAllowed = true;
  // The second worker refuses every value, so the class change cannot complete whichever thread is
  // handled first.
  Unprivileged::refuseAlways = {static_cast<pid_t>(second->Id())};
  EXPECT_FALSE(SetPriorityClass(IDLE_PRIORITY_CLASS));
  EXPECT_EQ(GetPriorityClass(), NORMAL_PRIORITY_CLASS);
  // A refused SetNice stores nothing, so entries come from threads that were changed, and each
  // must be back at 0.
  for (const auto& [tid, value] : Unprivileged::nice) {
    EXPECT_EQ(value, 0) << "thread " << tid << " was left at the refused class";
  }
}

// The kernel's own refusal: a child process gives up root and then tries to
// raise. The exit status carries the findings (0 = all as expected).
TEST(PriorityKernel, UnprivilegedRaiseIsRefusedByTheKernel) {
  // Giving up root cannot be undone in this process, so a child does it. Only the forking thread
  // exists in the child.
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (geteuid() == 0 && setresuid(65534, 65534, 65534) != 0) _exit(10);
    errno = 0;
    // Probes whether the kernel still lets this user raise by one step; if so, the refusals below
    // cannot be expected and the parent skips.
    if (setpriority(PRIO_PROCESS, 0, getpriority(PRIO_PROCESS, 0) - 1) == 0) _exit(11);
    int code = 0;
    if (SetPriorityClass(HIGH_PRIORITY_CLASS)) code |= 1;
    if (GetPriorityClass() != NORMAL_PRIORITY_CLASS) code |= 2;
    auto t = Thread::Create([] { Sleep(3600 * 1000); });
    if (!t) code |= 4;
    // Without a thread only bit 4 is reported, not the thread checks as well.
    if (t && t->SetPriority(THREAD_PRIORITY_ABOVE_NORMAL)) code |= 8;
    if (t && !t->SetPriority(THREAD_PRIORITY_LOWEST)) code |= 16;
    if (!SetPriorityClass(IDLE_PRIORITY_CLASS)) code |= 32;
    // _exit runs no destructors, so the worker is stopped and joined by hand.
    t.reset();
    // Leaves without the exit handlers and buffered output inherited from the test runner.
    _exit(code);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  // A child killed by a signal has no exit status to read.
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == 11) GTEST_SKIP() << "this process may raise without root";
  EXPECT_EQ(WEXITSTATUS(status), 0) << "1 class raised, 2 class recorded, 4 no thread, "
                                       "8 thread raised, 16 lowering refused, 32 idle refused";
}

}  // namespace
