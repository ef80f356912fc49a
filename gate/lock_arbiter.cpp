/*
 * Grants one lock to one connection at a time, with the mutable state guarded by mutex_. Acquire
 * sleeps on freed_ until owner_ is 0; Release, Abandon and Stop wake it. No timer enforces the
 * hold limit: a thread waiting in Acquire does, so a holder that nobody waits for may exceed it.
 */
#include "gate/lock_arbiter.h"

#include <sys/socket.h>

#include "gate/gate_log.h"

namespace gate {

LockResult LockArbiter::Acquire(std::uint64_t connection, std::uint32_t waitMs, int fd) {
  std::unique_lock<std::mutex> lock(mutex_);
  // A nested acquire leaves since_ alone, so it does not extend the hold limit.
  if (owner_ == connection) {
    ++depth_;
    return kLockObtained;
  }
  const bool forever = waitMs == 0xFFFFFFFFu;
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(forever ? 0 : waitMs);
  while (!stopping_ && owner_ != 0) {
    // Computed afresh on each pass: the lock may have changed hands during the sleep, which moves
    // since_.
    const Clock::time_point overdue = since_ + holdLimit_;
    if (Clock::now() >= overdue) {
      TakeBack();
      break;
    }
    // With waitMs 0 a held lock gives the timeout on the first pass, without sleeping.
    if (!forever && Clock::now() >= deadline) return kLockTimeout;
    ++waiters_;
    freed_.wait_until(lock, forever ? overdue : std::min(deadline, overdue));
    --waiters_;
  }
  if (stopping_) return kLockFailed;
  owner_ = connection;
  ownerFd_ = fd;
  since_ = Clock::now();
  depth_ = 1;
  const bool abandoned = abandoned_;
  abandoned_ = false;
  return abandoned ? kLockAbandoned : kLockObtained;
}

void LockArbiter::TakeBack() {
  Log("client %llu held the SMBus lock longer than %lld ms; taken back, its connection dropped",
      static_cast<unsigned long long>(owner_), static_cast<long long>(holdLimit_.count()));
  // Its session sees the end of its connection and ends; the descriptor is
  // closed only after that, so it is still this connection's.
  if (ownerFd_ >= 0) shutdown(ownerFd_, SHUT_RDWR);
  owner_ = 0;
  ownerFd_ = -1;
  depth_ = 0;
  abandoned_ = true;
  freed_.notify_all();
}

void LockArbiter::Release(std::uint64_t connection) {
  std::lock_guard<std::mutex> lock(mutex_);
  // After two Acquires depth_ is 2: the first Release leaves 1 and returns, the second frees the
  // lock. The owner test comes first, so a late Release after a take-back cannot lower the new
  // holder's depth.
  if (owner_ != connection || --depth_ > 0) return;
  owner_ = 0;
  ownerFd_ = -1;
  freed_.notify_all();
}

void LockArbiter::Abandon(std::uint64_t connection) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (owner_ != connection) return;
  owner_ = 0;
  ownerFd_ = -1;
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

namespace gate {

unsigned LockArbiter::Waiters() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return waiters_;
}

}  // namespace gate
