// Internal to platform/window/: not for code outside this subsystem.
// The live windows of the process and the tasks posted to the window thread:
// what lets PostMessage, MessageBox and SendMessage be called from any thread
// with a window handle that may be destroyed meanwhile. Internal to the
// window system (dialog.cpp, window_system.cpp, app.cpp).
#pragma once

#include <functional>

#include "platform/window/window_system.h"

namespace win::detail {

// Private message that carries a posted task (lParam is its number). Backends
// deliver it to DialogBase::Dispatch like every other message.
constexpr UINT WM_PLATFORM_INVOKE = 0xBFF0;

void RegisterDialog(DialogBase* dialog, Window* window);
// Forgets the dialog's window; tasks still queued for it are dropped, which
// completes their waiters with result 0.
void UnregisterDialog(DialogBase* dialog);

// Runs fn with the window while it is guaranteed to stay alive; false when
// hwnd (or the dialog) has no live window.
bool WithLiveWindow(HWND hwnd, const std::function<void(Window&)>& fn);
bool WithDialogWindow(const DialogBase* dialog, const std::function<void(Window&)>& fn);
// The window of a dialog, or nullptr. Only to be dereferenced on the window thread.
HWND WindowOf(const DialogBase* dialog);
DialogBase* DialogOf(HWND hwnd);

// Queues task for the window thread through target's message queue. False
// (task destroyed unrun) when target is not a live window.
bool PostTask(HWND target, std::function<void()> task);
// Runs the task of a WM_PLATFORM_INVOKE message.
void RunPostedTask(LPARAM id);

// Thread id of the thread that called MessageBox for the box being shown (the
// window thread's own for a direct call); 0 outside MessageBox.
DWORD MessageBoxCaller();

}  // namespace win::detail
