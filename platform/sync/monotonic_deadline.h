// Internal to platform/sync/: not for code outside this subsystem.
// Absolute deadlines on the monotonic clock, for the timed waits of the layer
// (clock_nanosleep, pthread_mutex_clocklock): a wall-clock step never
// lengthens or shortens a Win32-style millisecond time-out.
#pragma once

#include <time.h>

#include "platform/win_types.h"

namespace win {

inline timespec MonotonicDeadline(DWORD ms) {
  timespec deadline{};
  clock_gettime(CLOCK_MONOTONIC, &deadline);
  deadline.tv_sec += ms / 1000;
  deadline.tv_nsec += static_cast<long>(ms % 1000) * 1000000L;
  if (deadline.tv_nsec >= 1000000000L) {
    deadline.tv_sec += 1;
    deadline.tv_nsec -= 1000000000L;
  }
  return deadline;
}

}  // namespace win
