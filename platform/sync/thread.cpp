// Thread over POSIX threads with cooperative suspension: a suspend count that
// the thread's own waits honour, and a stop request that wakes all of them.
#include "platform/sync/thread.h"
#include "platform/sync/monotonic_deadline.h"

#include <poll.h>
#include <pthread.h>
#include <sched.h>
#include <sys/eventfd.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <list>
#include <mutex>
#include <optional>
#include <utility>

#include "platform/sync/priority_ops.h"
#include "platform/sync/thread_wait.h"

namespace win {

namespace {
// SuspendThread fails beyond MAXIMUM_SUSPEND_COUNT.
constexpr int kMaxSuspendCount = 127;
using Clock = std::chrono::steady_clock;
}  // namespace

struct Thread::State {
  std::mutex mutex;
  std::condition_variable wake;  // suspend count, stop, tid published
  int suspendCount = 0;
  std::atomic<bool> stop{false};
  bool started = false;
  bool finished = false;
  pid_t tid = 0;
  int priority = THREAD_PRIORITY_NORMAL;
  int stopFd = -1;
  std::function<void()> body;
  Thread* owner = nullptr;

  // Waits of WaitFor on other condition variables, woken by RequestStop.
  struct ForeignWait {
    std::mutex* mutex;
    std::condition_variable* cv;
  };
  std::list<ForeignWait> foreignWaits;

  std::mutex joinMutex;
  pthread_t handle{};
  bool joined = false;

  ~State() {
    if (stopFd >= 0) close(stopFd);
  }
};

namespace {
thread_local Thread* tCurrent = nullptr;
}  // namespace

// The free functions' way to the calling Thread's state.
struct ThreadAccess {
  using State = Thread::State;
  static State* Current() { return tCurrent ? tCurrent->state_.get() : nullptr; }

  // Waits on the state's own condition variable until due (not suspended and,
  // with untilDeadline, the deadline reached; no deadline means no limit) or
  // a stop. True when due, false on a stop.
  static bool Wait(State& s, std::optional<Clock::time_point> deadline, bool untilDeadline) {
    std::unique_lock<std::mutex> lock(s.mutex);
    for (;;) {
      if (s.stop.load()) return false;
      bool due = !untilDeadline || (deadline && Clock::now() >= *deadline);
      if (s.suspendCount == 0 && due) return true;
      if (s.suspendCount > 0 || !deadline) {
        s.wake.wait(lock);
      } else {
        s.wake.wait_until(lock, *deadline);
      }
    }
  }
};

std::unique_ptr<Thread> Thread::Create(std::function<void()> body) {
  if (!body) return nullptr;
  std::unique_ptr<Thread> thread(new Thread());
  auto state = thread->state_;
  state->body = std::move(body);
  state->owner = thread.get();
  state->stopFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (state->stopFd < 0) return nullptr;

  // The new thread holds its own reference to the state, so a wait that is
  // woken by the destructor's stop never touches freed memory.
  auto* ref = new std::shared_ptr<State>(state);
  auto trampoline = [](void* arg) -> void* {
    std::shared_ptr<State> s = std::move(*static_cast<std::shared_ptr<State>*>(arg));
    delete static_cast<std::shared_ptr<State>*>(arg);
    tCurrent = s->owner;
    pid_t tid = gettid();
    detail::RegisterThread(tid, THREAD_PRIORITY_NORMAL);
    {
      std::lock_guard<std::mutex> lock(s->mutex);
      s->tid = tid;
      s->started = true;
    }
    s->wake.notify_all();
    s->body();
    s->body = nullptr;  // the body's captures end with the thread, as on Windows
    detail::UnregisterThread(tid);
    {
      std::lock_guard<std::mutex> lock(s->mutex);
      s->finished = true;
    }
    s->wake.notify_all();
    tCurrent = nullptr;
    return nullptr;
  };
  int err = pthread_create(&state->handle, nullptr, trampoline, ref);
  if (err != 0) {
    delete ref;
    return nullptr;
  }
  // Id() and SetPriority() need the kernel's thread id at once.
  std::unique_lock<std::mutex> lock(state->mutex);
  state->wake.wait(lock, [&] { return state->started; });
  return thread;
}

Thread::Thread() : state_(std::make_shared<State>()) {}

Thread::~Thread() {
  if (!state_) return;
  RequestStop();
  Join();
}

DWORD Thread::Id() const {
  std::lock_guard<std::mutex> lock(state_->mutex);
  return static_cast<DWORD>(state_->tid);
}

bool Thread::SetPriority(int priority) {
  pid_t tid;
  {
    std::lock_guard<std::mutex> lock(state_->mutex);
    if (state_->finished) return false;
    tid = state_->tid;
  }
  if (!detail::ApplyThreadPriority(tid, priority)) return false;
  std::lock_guard<std::mutex> lock(state_->mutex);
  state_->priority = priority;
  return true;
}

int Thread::GetPriority() const {
  std::lock_guard<std::mutex> lock(state_->mutex);
  return state_->priority;
}

int Thread::Suspend() {
  std::lock_guard<std::mutex> lock(state_->mutex);
  if (state_->finished || state_->suspendCount >= kMaxSuspendCount) return -1;
  return state_->suspendCount++;
}

int Thread::Resume() {
  int previous;
  {
    std::lock_guard<std::mutex> lock(state_->mutex);
    if (state_->finished) return -1;
    previous = state_->suspendCount;
    if (previous > 0) --state_->suspendCount;
  }
  state_->wake.notify_all();
  return previous;
}

int Thread::SuspendCount() const {
  std::lock_guard<std::mutex> lock(state_->mutex);
  return state_->suspendCount;
}

void Thread::RequestStop() {
  State& s = *state_;
  {
    std::lock_guard<std::mutex> lock(s.mutex);
    if (!s.stop.exchange(true)) {
      std::uint64_t one = 1;
      // The eventfd counter cannot overflow from one write; a failure would
      // leave only select() users to their own time-outs.
      [[maybe_unused]] ssize_t n = write(s.stopFd, &one, sizeof one);
    }
    for (auto& w : s.foreignWaits) {
      // Taking the waiter's mutex orders the flag before its predicate check,
      // so the notification cannot fall between the check and the wait.
      { std::lock_guard<std::mutex> foreign(*w.mutex); }
      w.cv->notify_all();
    }
  }
  s.wake.notify_all();
}

bool Thread::StopRequested() const { return state_->stop.load(); }

int Thread::StopFd() const { return state_->stopFd; }

void Thread::Join() {
  std::lock_guard<std::mutex> lock(state_->joinMutex);
  if (state_->joined) return;
  if (tCurrent == this) {
    // A body that destroys its own Thread object: it cannot wait for itself.
    pthread_detach(state_->handle);
  } else {
    pthread_join(state_->handle, nullptr);
  }
  state_->joined = true;
}

bool Thread::Finished() const {
  std::lock_guard<std::mutex> lock(state_->mutex);
  return state_->finished;
}

Thread* Thread::Current() { return tCurrent; }

namespace {
using State = ThreadAccess::State;
State* CurrentState() { return ThreadAccess::Current(); }

void PlainSleep(DWORD ms) {
  const timespec deadline = MonotonicDeadline(ms);
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &deadline, nullptr) == EINTR) {
  }
}
}  // namespace

bool Sleep(DWORD ms) {
  State* s = CurrentState();
  if (!s) {
    if (ms == INFINITE_WAIT) {
      for (;;) pause();
    }
    if (ms == 0) {
      sched_yield();
    } else {
      PlainSleep(ms);
    }
    return true;
  }
  std::optional<Clock::time_point> deadline;
  if (ms != INFINITE_WAIT) deadline = Clock::now() + std::chrono::milliseconds(ms);
  // The deadline runs on while the thread is suspended, as a Windows sleep
  // does: a thread resumed after its deadline returns at once.
  bool ok = ThreadAccess::Wait(*s, deadline, true);
  if (ok && ms == 0) sched_yield();
  return ok;
}

bool CheckPoint() {
  State* s = CurrentState();
  if (!s) return true;
  return ThreadAccess::Wait(*s, std::nullopt, false);
}

int WaitReadable(int fd, DWORD ms) {
  State* s = CurrentState();
  pollfd fds[2] = {{fd, POLLIN, 0}, {s ? s->stopFd : -1, POLLIN, 0}};
  auto deadline = Clock::now() + std::chrono::milliseconds(ms == INFINITE_WAIT ? 0 : ms);
  for (;;) {
    int timeout = -1;
    if (ms != INFINITE_WAIT) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
      timeout = static_cast<int>(std::max<std::chrono::milliseconds::rep>(0, left.count()));
    }
    int n = poll(fds, s ? 2 : 1, timeout);
    if (n < 0) {
      if (errno == EINTR) continue;
      return -1;
    }
    if (s && s->stop.load()) return -2;
    if (n == 0) return CheckPoint() ? 0 : -2;
    if (fds[0].revents & POLLNVAL) {
      errno = EBADF;
      return -1;
    }
    return CheckPoint() ? 1 : -2;
  }
}

bool WaitFor(std::unique_lock<std::mutex>& lock, std::condition_variable& cv,
             const std::function<bool()>& ready) {
  State* s = CurrentState();
  if (!s) {
    cv.wait(lock, ready);
    return true;
  }
  std::list<State::ForeignWait>::iterator entry;
  // Registration takes the thread's mutex, which RequestStop holds while it
  // takes the foreign mutex: release ours first to keep one lock order.
  lock.unlock();
  {
    std::lock_guard<std::mutex> guard(s->mutex);
    entry = s->foreignWaits.insert(s->foreignWaits.end(), {lock.mutex(), &cv});
  }
  lock.lock();
  cv.wait(lock, [&] { return s->stop.load() || ready(); });
  bool stopped = s->stop.load();
  lock.unlock();
  {
    std::lock_guard<std::mutex> guard(s->mutex);
    s->foreignWaits.erase(entry);
  }
  if (!stopped) stopped = !CheckPoint();
  lock.lock();
  return !stopped;
}

bool RunUnsuspended(const std::function<void()>& action) {
  State* s = CurrentState();
  if (!s) {
    action();
    return true;
  }
  std::unique_lock<std::mutex> lock(s->mutex);
  s->wake.wait(lock, [&] { return s->stop.load() || s->suspendCount == 0; });
  if (s->stop.load()) return false;
  // Suspend() takes this mutex, so it completes before or after the action,
  // never during it.
  action();
  return true;
}

}  // namespace win
