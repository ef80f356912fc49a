// Internal to platform/sync/: not for code outside this subsystem.
// The kernel operations behind thread and process priorities, replaceable so
// that tests can run the refusal paths (raising a priority needs CAP_SYS_NICE,
// which a test running as root always has). Internal to the platform layer.
#pragma once

#include <sys/types.h>

namespace win::detail {

struct PriorityOps {
  // Each returns 0 or an errno value (EACCES/EPERM for a refusal, ESRCH for a
  // thread that has gone).
  int (*setNice)(pid_t tid, int nice);
  int (*getNice)(pid_t tid, int* nice);
  // SCHED_IDLE when idle is true, SCHED_OTHER otherwise.
  int (*setIdlePolicy)(pid_t tid, bool idle);
  // 1 when the thread runs under SCHED_IDLE, 0 when not, -1 when unknown.
  int (*isIdlePolicy)(pid_t tid);
};

// The operations over setpriority(2) and sched_setscheduler(2).
const PriorityOps& KernelPriorityOps();

// Installs ops for every later priority change; returns the previous set.
PriorityOps SetPriorityOps(const PriorityOps& ops);

// Registry of the threads made by Thread::Create, for SetPriorityClass.
// relative is the Windows-style relative priority (THREAD_PRIORITY_*).
void RegisterThread(pid_t tid, int relative);
void UnregisterThread(pid_t tid);
// Applies a relative priority to a registered thread under the current class.
bool ApplyThreadPriority(pid_t tid, int relative);

// Nice value of a relative priority under a priority class (not for
// THREAD_PRIORITY_IDLE, which is SCHED_IDLE whatever the class).
int NiceFor(unsigned priorityClass, int relative);

}  // namespace win::detail
