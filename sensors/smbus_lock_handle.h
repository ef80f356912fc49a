// One handle on the SMBus lock, whichever realises it: the port bus's own
// lock when the bus has one (quengate arbitrates between all its clients,
// whatever their user), otherwise the named mutex "Access_SMBUS.HTP.Method",
// which the cooperating programs of one user share.
#pragma once

#include <memory>

#include "platform/win_types.h"

class SmbusLockHandle {
 public:
  virtual ~SmbusLockHandle() = default;
  // WAIT_OBJECT_0, WAIT_ABANDONED (obtained from an owner that ended),
  // WAIT_TIMEOUT or WAIT_FAILED, as WaitForSingleObject gives them.
  virtual win::DWORD Wait(win::DWORD ms) = 0;
  virtual bool Release() = 0;
};

// The bus's lock, or the named mutex opened (created when it does not exist
// yet, unowned); nullptr when neither can be had.
std::unique_ptr<SmbusLockHandle> OpenSmbusLockHandle(const char* mutexName);
