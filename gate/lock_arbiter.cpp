/*
 * A recursive lock keyed by connection number instead of by thread, with owner_ 0 meaning free.
 * Waiters sleep on freed_ until the owner lets go or Stop is called; mutex_ guards all the state.
 */
#include "gate/lock_arbiter.h"

#include <chrono>

namespace gate {

LockResult LockArbiter::Acquire(std::uint64_t connection, std::uint32_t waitMs) {
  std::unique_lock<std::mutex> lock(mutex_);
  if (owner_ == connection) {
    ++depth_;
    return kLockObtained;
  }
  const auto ready = [this] { return stopping_ || owner_ == 0; };
  if (waitMs == 0xFFFFFFFFu) {
    // The predicate is checked before sleeping, so a free lock is taken at once, even with waitMs
    // 0.
    freed_.wait(lock, ready);
  } else if (!freed_.wait_for(lock, std::chrono::milliseconds(waitMs), ready)) {
    return kLockTimeout;
  }
  if (stopping_) return kLockFailed;
  owner_ = connection;
  depth_ = 1;
  const bool abandoned = abandoned_;
  // Cleared here so that one owner alone hears of the abandonment.
  abandoned_ = false;
  return abandoned ? kLockAbandoned : kLockObtained;
}

void LockArbiter::Release(std::uint64_t connection) {
  std::lock_guard<std::mutex> lock(mutex_);
  // The depth drops only for the owner: after two Acquires, the first Release leaves 1 and keeps
  // the lock.
  if (owner_ != connection || --depth_ > 0) return;
  owner_ = 0;
  freed_.notify_all();
}

void LockArbiter::Abandon(std::uint64_t connection) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (owner_ != connection) return;
  owner_ = 0;
  depth_ = 0;
  abandoned_ = true;
  freed_.notify_all();
}

void LockArbiter::Stop() {
  std::lock_guard<std::mutex> lock(mutex_);
  stopping_ = true;
  freed_.notify_all();
}

std::uint64_t LockArbiter::Owner() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return owner_;
}

}  // namespace gate
