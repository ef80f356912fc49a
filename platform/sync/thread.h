// Interface of the platform layer: code above the layer may include this header.
// Threads and priorities in the Win32 manner, over POSIX threads.
//
// Linux cannot freeze another thread, so suspension is cooperative: the
// layer's waits (Sleep, WaitReadable, a MessageBox from a worker) made by a
// suspended Thread do not return until it is resumed, and a suspended thread
// therefore does nothing observable. A stop request wakes every wait of the
// thread at once; the waits then report it, and the body is expected to return.
//
// Priorities map onto per-thread nice values: the process priority class
// gives the base (idle 19, normal 0, high -10) and the relative thread
// priority an offset; THREAD_PRIORITY_IDLE maps onto SCHED_IDLE. Raising a
// priority needs CAP_SYS_NICE; a refusal by the kernel is returned as false.
#pragma once

#include <functional>
#include <memory>

#include "platform/win_types.h"

namespace win {

struct ThreadAccess;  // the layer's waits (thread.cpp)

constexpr int THREAD_PRIORITY_IDLE = -15;
constexpr int THREAD_PRIORITY_LOWEST = -2;
constexpr int THREAD_PRIORITY_BELOW_NORMAL = -1;
constexpr int THREAD_PRIORITY_NORMAL = 0;
constexpr int THREAD_PRIORITY_ABOVE_NORMAL = 1;
constexpr int THREAD_PRIORITY_HIGHEST = 2;

constexpr DWORD NORMAL_PRIORITY_CLASS = 0x20;
constexpr DWORD IDLE_PRIORITY_CLASS = 0x40;
constexpr DWORD HIGH_PRIORITY_CLASS = 0x80;

class Thread {
 public:
  // CreateThread: the body starts running at once. nullptr when the thread
  // cannot be created.
  static std::unique_ptr<Thread> Create(std::function<void()> body);

  // Requests the stop and joins.
  ~Thread();
  Thread(const Thread&) = delete;
  Thread& operator=(const Thread&) = delete;

  DWORD Id() const;

  // SetThreadPriority: false when refused.
  bool SetPriority(int priority);
  int GetPriority() const;

  // SuspendThread / ResumeThread: the previous suspend count, or -1 on failure
  // (the thread has ended, or the count would overflow).
  int Suspend();
  int Resume();
  int SuspendCount() const;

  // Asks the thread to stop; every current and later wait of the thread
  // returns at once. Safe from any thread.
  void RequestStop();
  bool StopRequested() const;
  // A file descriptor that becomes readable when a stop is requested, for
  // bodies that wait in select()/poll() on their own descriptors.
  int StopFd() const;
  // Waits until the body has returned. Idempotent.
  void Join();
  bool Finished() const;

  // The Thread object of the calling thread; nullptr on threads that were not
  // made by Thread::Create (the window thread, for instance).
  static Thread* Current();

 private:
  friend struct ThreadAccess;
  Thread();
  struct State;
  std::shared_ptr<State> state_;
};

// Sleeps ms milliseconds on the monotonic clock. On a Thread: waits while the
// thread is suspended, and returns false at once when a stop is requested.
// Returns true after a full sleep.
bool Sleep(DWORD ms);

// Cooperative suspension point for a Thread body that does not sleep: blocks
// while the calling Thread is suspended. False when a stop was requested.
bool CheckPoint();

// Waits up to ms milliseconds (INFINITE_WAIT for no limit) until fd is
// readable. On a Thread the wait also ends at a stop request and does not
// return while the thread is suspended. 1 readable, 0 time-out, -1 error
// (errno set), -2 stop requested.
constexpr DWORD INFINITE_WAIT = 0xFFFFFFFFu;
int WaitReadable(int fd, DWORD ms);

// SetPriorityClass / GetPriorityClass for the whole process: applied to every
// thread of the process, those made later included. False when refused.
bool SetPriorityClass(DWORD priorityClass);
DWORD GetPriorityClass();

}  // namespace win
