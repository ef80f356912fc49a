/*
 * Puts two kinds of SMBus lock behind one interface, so that a caller deals with a single set of
 * wait results. The kind is chosen once, when the handle is opened; the adapter returned owns the
 * underlying lock and forwards Wait and Release to it.
 */
#include "sensors/smbus_lock_handle.h"

#include "platform/ports/port_bus.h"
#include "platform/sync/named_mutex.h"

namespace {

class MutexHandle : public SmbusLockHandle {
 public:
  explicit MutexHandle(std::unique_ptr<win::NamedMutex> mutex) : mutex_(std::move(mutex)) {}
  win::DWORD Wait(win::DWORD ms) override { return mutex_->Wait(ms); }
  bool Release() override { return mutex_->Release(); }

 private:
  std::unique_ptr<win::NamedMutex> mutex_;
};

class BusHandle : public SmbusLockHandle {
 public:
  explicit BusHandle(std::unique_ptr<win::BusLock> lock) : lock_(std::move(lock)) {}
  win::DWORD Wait(win::DWORD ms) override {
    // SmbusLock::Acquire switches on the Win32 codes. kAbandoned has to stay distinct from
    // kObtained, because it makes Acquire release the lock and try again.
    switch (lock_->Wait(ms)) {
      case win::BusLockWait::kObtained: return win::WAIT_OBJECT_0;
      case win::BusLockWait::kAbandoned: return win::WAIT_ABANDONED;
      case win::BusLockWait::kTimeout: return win::WAIT_TIMEOUT;
      default: return win::WAIT_FAILED;
    }
  }
  bool Release() override { return lock_->Release(); }

 private:
  std::unique_ptr<win::BusLock> lock_;
};

}  // namespace

std::unique_ptr<SmbusLockHandle> OpenSmbusLockHandle(const char* mutexName) {
  if (std::shared_ptr<win::PortBus> bus = win::GetPortBus()) {
    // A null lock here falls through to the named mutex, as does having no bus.
    if (std::unique_ptr<win::BusLock> lock = bus->OpenBusLock()) {
      return std::make_unique<BusHandle>(std::move(lock));
    }
  }
  std::unique_ptr<win::NamedMutex> mutex = win::NamedMutex::Open(mutexName);
  if (!mutex) mutex = win::NamedMutex::Create(mutexName, false);
  if (!mutex) return nullptr;
  return std::make_unique<MutexHandle>(std::move(mutex));
}
