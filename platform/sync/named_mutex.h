// Interface of the platform layer: code above the layer may include this header.
// System-wide named mutexes with the Windows semantics that the monitor
// relies on ("Access_SMBUS.HTP.Method", "_VANTRELL_"):
// - shared by name by all processes of the same user (objects are private to
//   the user, mode 0600); the environment variable QUENTOR_NAMESPACE, when set
//   and not empty, selects a separate namespace, so that tests and side-by-side
//   monitors do not meet;
// - owned by a thread, recursive for its owner (each Wait that obtains it
//   needs one Release);
// - abandonment: when the owning thread or its process ends without
//   releasing it, the next waiter obtains it and Wait returns WAIT_ABANDONED;
// - lifetime: the object exists only while a handle on it is open in some
//   process; what a crashed process left behind does not count as existing.
//
// Realisation: a robust, process-shared, recursive pthread mutex in a
// shm_open segment (/dev/shm/quentor-<uid>-<namespace>-<name>). Each
// process holding handles keeps an open-file-description read lock on the
// segment; the kernel drops it when the process ends, which is how a stale
// segment is told from a live one.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/system/last_error.h"
#include "platform/win_types.h"

namespace win {

// Error codes of mutex calls beyond those of platform/system/last_error.h.
constexpr DWORD ERROR_ALREADY_EXISTS = 183;
constexpr DWORD ERROR_NOT_OWNER = 288;

constexpr DWORD INFINITE = 0xFFFFFFFFu;
constexpr DWORD WAIT_OBJECT_0 = 0x00000000u;
constexpr DWORD WAIT_ABANDONED = 0x00000080u;
constexpr DWORD WAIT_TIMEOUT = 0x00000102u;
constexpr DWORD WAIT_FAILED = 0xFFFFFFFFu;

constexpr DWORD SYNCHRONIZE = 0x00100000u;
constexpr DWORD MUTEX_ALL_ACCESS = 0x001F0001u;

// The namespace of named objects that QUENTOR_NAMESPACE selects; empty for
// the default one.
std::string NamedObjectNamespace();

class NamedMutex {
 public:
  // OpenMutexA(MUTEX_ALL_ACCESS, FALSE, name): a handle on the existing
  // mutex, or nullptr with *error ERROR_FILE_NOT_FOUND when none exists
  // (or another error code when it cannot be opened).
  static std::unique_ptr<NamedMutex> Open(std::string_view name, DWORD* error = nullptr);

  // CreateMutexA(NULL, initialOwner, name): opens the mutex, creating it when
  // it does not exist. *alreadyExisted tells which (ERROR_ALREADY_EXISTS on
  // Windows); initialOwner takes ownership only of a newly created mutex.
  // nullptr with *error on failure.
  static std::unique_ptr<NamedMutex> Create(std::string_view name, bool initialOwner,
                                            bool* alreadyExisted = nullptr,
                                            DWORD* error = nullptr);

  // CloseHandle. When this is the process's last handle on the mutex and the
  // calling thread owns it, the ownership is given up entirely first (on
  // Windows the object itself goes away with its last handle).
  ~NamedMutex();
  NamedMutex(const NamedMutex&) = delete;
  NamedMutex& operator=(const NamedMutex&) = delete;

  // WaitForSingleObject: WAIT_OBJECT_0 when obtained (or already owned by the
  // calling thread: the recursion count goes up), WAIT_ABANDONED when obtained
  // from an owner that ended (the caller owns it then), WAIT_TIMEOUT after ms
  // milliseconds on the monotonic clock (0 polls, INFINITE waits for ever),
  // WAIT_FAILED otherwise.
  DWORD Wait(DWORD ms);

  // ReleaseMutex: false (ERROR_NOT_OWNER) when the calling thread does not own it.
  bool Release();

  const std::string& Name() const;

  struct Mapping;  // the process's one mapping of a segment, shared by its handles

 private:
  NamedMutex(std::string name, std::shared_ptr<Mapping> mapping);

  std::string name_;
  std::shared_ptr<Mapping> mapping_;
};

}  // namespace win
