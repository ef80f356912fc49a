// The system-wide SMBus lock: one handle on the named mutex
// "Access_SMBUS.HTP.Method", which every cooperating program that drives the
// mainboard's SMBus host opens under that exact name; or, when the port bus
// has a lock of its own (quengate's, shared by all its clients whatever their
// user), on that one (sensors/smbus_lock_handle.h). Results: 1 success,
// 0 failure. Acquire and Release must run on the same thread (ownership of
// the mutex belongs to a thread).
#pragma once

#include <atomic>
#include <memory>

class SmbusLockHandle;

constexpr const char* kSmbusMutexName = "Access_SMBUS.HTP.Method";

class SmbusLock {
 public:
  // Not owned, no handle; seeds the process-wide pseudo-random generator of
  // the back-off with the calendar time in seconds (each construction again).
  SmbusLock();
  ~SmbusLock();
  SmbusLock(const SmbusLock&) = delete;
  SmbusLock& operator=(const SmbusLock&) = delete;

  // Opens the existing mutex, or creates it unowned (or takes the bus's own
  // lock when the port bus has one). 1 when either worked.
  // With a handle already held it keeps that one and returns 1.
  int Open();
  // Gives up ownership if held, closes the handle. Without a handle: nothing.
  void Close();
  // Up to `tries` waits of waitMs milliseconds each (a negative waitMs is
  // taken as the Win32 DWORD it converts to: -1 waits for ever). After a
  // timed-out wait it pauses 1 + r x maxBackoffMs / 32768 ms (r the next
  // pseudo-random number, 0..32767; never less than 1 ms); after a wait that
  // found the previous owner gone it releases the mutex and tries again at
  // once. 1 when the mutex is held on return (at once if already held: no
  // count is added), 0 otherwise (at once without a handle).
  //
  // giveUp, when given, ends the attempts as soon as it reads true (the
  // program's exit was requested): also in the middle of a wait, which then
  // lasts at most another kGiveUpPollMs. The mutex then counts as not
  // obtained: 0. A holder that never lets go cannot keep the program from
  // ending for the 150 seconds of the cycle's attempts.
  int Acquire(int tries, int waitMs, int maxBackoffMs, const std::atomic<bool>* giveUp = nullptr);
  static constexpr int kGiveUpPollMs = 50;
  // Releases the mutex if this object holds it; otherwise nothing.
  void Release();

  int IsOwned() const { return owned_; }
  bool HasHandle() const { return handle_ != nullptr; }

 private:
  int owned_;
  std::unique_ptr<SmbusLockHandle> handle_;
};
