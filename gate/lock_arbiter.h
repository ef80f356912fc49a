// The SMBus lock that the gate holds for its clients: one owner connection
// at a time, whatever its user, recursive for its owner like the named mutex
// it stands in for. A connection that closes while it holds the lock has
// abandoned it: the next connection to obtain it is told so, and the lock
// never stays with a client that is gone.
//
// Nor with one that keeps it: a holder may keep the lock for the hold limit
// (lock-hold-limit in the configuration) at most. A monitor holds it for one
// module's reads of a cycle, (RetryLM75 + 1) transactions of 5 ms; a member
// that takes it and sits on it would otherwise stop every other member's
// monitor for ever. When a waiter finds the holder over the limit, the lock
// is taken back: the holder's connection is shut down (as for a client that
// stops reading its answers), the take-back is logged, and the waiter
// obtains the lock as abandoned.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>

#include "platform/ports/gate_protocol.h"

namespace gate {

class LockArbiter {
 public:
  static constexpr std::chrono::milliseconds kDefaultHoldLimit{10000};

  explicit LockArbiter(std::chrono::milliseconds holdLimit = kDefaultHoldLimit)
      : holdLimit_(holdLimit) {}

  // Waits at most waitMs (0xFFFFFFFF: for ever). connection is the session's
  // serial number, never 0; fd its socket, which a take-back shuts down (-1:
  // none to shut down).
  LockResult Acquire(std::uint64_t connection, std::uint32_t waitMs, int fd = -1);
  // One level of the owner's hold; nothing for another connection.
  void Release(std::uint64_t connection);
  // The connection ends: the lock, if it held it, is free and abandoned.
  void Abandon(std::uint64_t connection);
  // Wakes every waiter with kLockFailed, for the gate's shutdown.
  void Stop();

  std::uint64_t Owner() const;
  // How many connections wait for the lock now.
  unsigned Waiters() const;

 private:
  using Clock = std::chrono::steady_clock;
  // Frees the lock of a holder over the limit; the caller holds mutex_.
  void TakeBack();

  const std::chrono::milliseconds holdLimit_;
  mutable std::mutex mutex_;
  std::condition_variable freed_;
  std::uint64_t owner_ = 0;
  int ownerFd_ = -1;
  Clock::time_point since_{};
  unsigned depth_ = 0;
  unsigned waiters_ = 0;
  bool abandoned_ = false;
  bool stopping_ = false;
};

}  // namespace gate
