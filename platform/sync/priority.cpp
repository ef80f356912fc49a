// Process priority classes and relative thread priorities over per-thread nice
// values. Linux keeps the nice value per thread (setpriority on a thread id),
// so a priority class is realised by giving every thread of the process the
// class's base plus its own relative offset.
#include <dirent.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <map>
#include <mutex>
#include <utility>
#include <vector>

#include "platform/sync/priority_ops.h"
#include "platform/sync/thread.h"

namespace win {
namespace detail {
namespace {

int KernelSetNice(pid_t tid, int nice) {
  return setpriority(PRIO_PROCESS, static_cast<id_t>(tid), nice) == 0 ? 0 : errno;
}

int KernelGetNice(pid_t tid, int* nice) {
  errno = 0;
  int v = getpriority(PRIO_PROCESS, static_cast<id_t>(tid));
  if (v == -1 && errno != 0) return errno;
  *nice = v;
  return 0;
}

int KernelSetIdlePolicy(pid_t tid, bool idle) {
  sched_param param{};
  param.sched_priority = 0;
  return sched_setscheduler(tid, idle ? SCHED_IDLE : SCHED_OTHER, &param) == 0 ? 0 : errno;
}

int KernelIsIdlePolicy(pid_t tid) {
  int policy = sched_getscheduler(tid);
  if (policy < 0) return -1;
  return policy == SCHED_IDLE ? 1 : 0;
}

constexpr PriorityOps kKernelOps{KernelSetNice, KernelGetNice, KernelSetIdlePolicy,
                                 KernelIsIdlePolicy};

// One lock for the class, the registry and the ops: a class change and a
// thread's own priority change never interleave.
std::mutex gMutex;
DWORD gClass = NORMAL_PRIORITY_CLASS;
std::map<pid_t, int> gThreads;  // tid -> relative priority
PriorityOps gOps = kKernelOps;

bool ValidRelative(int relative) {
  return relative == THREAD_PRIORITY_IDLE ||
         (relative >= THREAD_PRIORITY_LOWEST && relative <= THREAD_PRIORITY_HIGHEST);
}

// Gives one thread its relative priority under the current class; 0 or errno.
int ApplyLocked(pid_t tid, int relative) {
  if (relative == THREAD_PRIORITY_IDLE) return gOps.setIdlePolicy(tid, true);
  bool wasIdle = gOps.isIdlePolicy(tid) == 1;
  if (wasIdle) {
    if (int err = gOps.setIdlePolicy(tid, false)) return err;
  }
  int err = gOps.setNice(tid, NiceFor(gClass, relative));
  if (err != 0 && wasIdle) gOps.setIdlePolicy(tid, true);
  return err;
}

std::vector<pid_t> ProcessThreads() {
  std::vector<pid_t> tids;
  if (DIR* dir = opendir("/proc/self/task")) {
    while (dirent* entry = readdir(dir)) {
      if (entry->d_name[0] == '.') continue;
      tids.push_back(static_cast<pid_t>(std::atoi(entry->d_name)));
    }
    closedir(dir);
  }
  if (tids.empty()) {  // no /proc: at least the caller and our own threads
    tids.push_back(gettid());
    for (const auto& [tid, relative] : gThreads) tids.push_back(tid);
  }
  return tids;
}

}  // namespace

const PriorityOps& KernelPriorityOps() { return kKernelOps; }

PriorityOps SetPriorityOps(const PriorityOps& ops) {
  std::lock_guard<std::mutex> lock(gMutex);
  return std::exchange(gOps, ops);
}

int NiceFor(unsigned priorityClass, int relative) {
  int base = 0;
  if (priorityClass == IDLE_PRIORITY_CLASS) base = 19;
  if (priorityClass == HIGH_PRIORITY_CLASS) base = -10;
  // Windows has five priority levels inside a class; two nice steps per level
  // keep the levels apart (each nice step is about 10 % of CPU share).
  return std::clamp(base - 2 * relative, -20, 19);
}

void RegisterThread(pid_t tid, int relative) {
  std::lock_guard<std::mutex> lock(gMutex);
  gThreads[tid] = relative;
  // A new thread inherits its creator's nice value and policy; on Windows it
  // starts at the normal level of the process's class. A refusal (a creator
  // at idle policy without CAP_SYS_NICE) leaves the inherited values.
  ApplyLocked(tid, relative);
}

void UnregisterThread(pid_t tid) {
  std::lock_guard<std::mutex> lock(gMutex);
  gThreads.erase(tid);
}

bool ApplyThreadPriority(pid_t tid, int relative) {
  if (!ValidRelative(relative)) return false;
  std::lock_guard<std::mutex> lock(gMutex);
  auto it = gThreads.find(tid);
  if (it == gThreads.end()) return false;
  if (ApplyLocked(tid, relative) != 0) return false;
  it->second = relative;
  return true;
}

}  // namespace detail

bool SetPriorityClass(DWORD priorityClass) {
  using namespace detail;
  if (priorityClass != IDLE_PRIORITY_CLASS && priorityClass != NORMAL_PRIORITY_CLASS &&
      priorityClass != HIGH_PRIORITY_CLASS) {
    return false;
  }
  std::lock_guard<std::mutex> lock(gMutex);
  struct Applied {
    pid_t tid;
    int oldNice;
  };
  std::vector<Applied> applied;
  for (pid_t tid : ProcessThreads()) {
    auto it = gThreads.find(tid);
    int relative = it == gThreads.end() ? THREAD_PRIORITY_NORMAL : it->second;
    if (relative == THREAD_PRIORITY_IDLE || gOps.isIdlePolicy(tid) == 1) continue;
    int oldNice = 0;
    if (gOps.getNice(tid, &oldNice) != 0) continue;  // gone meanwhile
    int err = gOps.setNice(tid, NiceFor(priorityClass, relative));
    if (err == ESRCH) continue;
    if (err != 0) {
      // All or nothing, as on Windows: put back what was changed (best
      // effort; a refusal comes from the first raise in practice, since the
      // threads of one class move in the same direction).
      for (auto r = applied.rbegin(); r != applied.rend(); ++r) gOps.setNice(r->tid, r->oldNice);
      return false;
    }
    applied.push_back({tid, oldNice});
  }
  gClass = priorityClass;
  return true;
}

DWORD GetPriorityClass() {
  std::lock_guard<std::mutex> lock(detail::gMutex);
  return detail::gClass;
}

}  // namespace win
