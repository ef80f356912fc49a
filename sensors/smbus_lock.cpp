#include "sensors/smbus_lock.h"

#include <ctime>

#include "platform/sync/named_mutex.h"
#include "sensors/smbus_lock_handle.h"
#include "sensors/sensor_sleep.h"
#include "sensors/smbus_random.h"

SmbusLock::SmbusLock() : owned_(0) { SeedSmbusRandom(static_cast<unsigned>(std::time(nullptr))); }

SmbusLock::~SmbusLock() { Close(); }

int SmbusLock::Open() {
  if (handle_) return 1;
  handle_ = OpenSmbusLockHandle(kSmbusMutexName);
  return handle_ ? 1 : 0;
}

void SmbusLock::Close() {
  if (!handle_) return;
  Release();
  handle_.reset();
  owned_ = 0;
}

int SmbusLock::Acquire(int tries, int waitMs, int maxBackoffMs) {
  if (!handle_) return 0;
  if (owned_) return 1;
  for (int attempt = 0; attempt < tries; ++attempt) {
    switch (handle_->Wait(static_cast<win::DWORD>(waitMs))) {
      case win::WAIT_OBJECT_0:
        owned_ = 1;
        return 1;
      case win::WAIT_ABANDONED:
        // Obtained from an owner that ended mid-transaction: the host may be
        // in any state, so give it up and take it again by the normal road.
        handle_->Release();
        break;
      case win::WAIT_TIMEOUT:
        SensorSleep(SmbusBackoffPause(NextSmbusRandom(), maxBackoffMs));
        break;
      default:
        break;
    }
  }
  return 0;
}

void SmbusLock::Release() {
  if (!owned_) return;
  handle_->Release();
  owned_ = 0;
}
