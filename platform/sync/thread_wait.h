// Layer-internal interface of platform/sync/, for other subsystems of the layer only.
// Waits and suspension points of a Thread for other parts of the platform
// layer (the window system's marshalled message boxes and posts). On threads
// not made by Thread::Create they behave as plain waits and calls.
#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>

namespace win {

// Waits on cv (with lock held on its mutex) until ready() is true, or until
// the calling Thread is asked to stop. Then, outside the lock, waits while the
// Thread is suspended. True when ready() became true and no stop was
// requested; false on a stop (ready() may be true as well then).
bool WaitFor(std::unique_lock<std::mutex>& lock, std::condition_variable& cv,
             const std::function<bool()>& ready);

// Runs action at a suspension point of the calling Thread: blocks while the
// Thread is suspended and runs action so that no Suspend() completes while it
// runs, so a thread whose Suspend() has returned does nothing observable.
// False, action not run, when a stop was requested. action must not call
// Suspend/Resume/RequestStop of the calling Thread.
bool RunUnsuspended(const std::function<void()>& action);

}  // namespace win
