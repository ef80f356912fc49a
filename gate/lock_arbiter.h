// The SMBus lock that the gate holds for its clients: one owner connection
// at a time, whatever its user, recursive for its owner like the named mutex
// it stands in for. A connection that closes while it holds the lock has
// abandoned it: the next connection to obtain it is told so, and the lock
// never stays with a client that is gone.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>

#include "platform/ports/gate_protocol.h"

namespace gate {

class LockArbiter {
 public:
  // Waits at most waitMs (0xFFFFFFFF: for ever). connection is the session's
  // serial number, never 0.
  LockResult Acquire(std::uint64_t connection, std::uint32_t waitMs);
  // One level of the owner's hold; nothing for another connection.
  void Release(std::uint64_t connection);
  // The connection ends: the lock, if it held it, is free and abandoned.
  void Abandon(std::uint64_t connection);
  // Wakes every waiter with kLockFailed, for the gate's shutdown.
  void Stop();

  std::uint64_t Owner() const;

 private:
  mutable std::mutex mutex_;
  std::condition_variable freed_;
  std::uint64_t owner_ = 0;
  unsigned depth_ = 0;
  bool abandoned_ = false;
  bool stopping_ = false;
};

}  // namespace gate
