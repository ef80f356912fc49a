#include "sensors/smbus_lock.h"

#include <algorithm>
#include <chrono>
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

namespace {

// Not a result of NamedMutex::Wait: the wait was given up.
constexpr win::DWORD kGaveUp = 0xFFFFFFFEu;

// One attempt's wait of ms milliseconds. With giveUp it waits in short
// slices and looks at the flag between them; a robust mutex wait cannot be
// woken otherwise.
win::DWORD WaitOnce(SmbusLockHandle& mutex, win::DWORD ms, const std::atomic<bool>* giveUp) {
  if (giveUp == nullptr) return mutex.Wait(ms);
  using Clock = std::chrono::steady_clock;
  const bool forever = ms == win::INFINITE;
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(forever ? 0 : ms);
  for (;;) {
    if (giveUp->load()) return kGaveUp;
    win::DWORD slice = SmbusLock::kGiveUpPollMs;
    if (!forever) {
      const auto left =
          std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
      slice = static_cast<win::DWORD>(std::clamp<long long>(left, 0, slice));
    }
    const win::DWORD result = mutex.Wait(slice);
    if (result != win::WAIT_TIMEOUT || (!forever && Clock::now() >= deadline)) return result;
  }
}

}  // namespace

int SmbusLock::Acquire(int tries, int waitMs, int maxBackoffMs, const std::atomic<bool>* giveUp) {
  if (!handle_) return 0;
  if (owned_) return 1;
  for (int attempt = 0; attempt < tries; ++attempt) {
    switch (WaitOnce(*handle_, static_cast<win::DWORD>(waitMs), giveUp)) {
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
      case kGaveUp:
        return 0;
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
