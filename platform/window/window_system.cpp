// The installed backend and the Win32-style free functions over it, with the
// marshalling of message boxes and sent messages from worker threads.
#include "platform/window/window_system.h"

#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <mutex>

#include "platform/sync/thread.h"
#include "platform/sync/thread_wait.h"
#include "platform/system/translate.h"
#include "platform/window/default_backend.h"
#include "platform/window/window_registry.h"

namespace win {

namespace {

std::mutex gBackendMutex;
std::unique_ptr<Backend> gBackend;
std::atomic<Backend*> gBackendPtr{nullptr};

thread_local DWORD tBoxCaller = 0;

// Marks the thread on whose behalf a box is shown, for the backend's records.
class CallerScope {
 public:
  explicit CallerScope(DWORD caller) : saved_(tBoxCaller) { tBoxCaller = caller; }
  ~CallerScope() { tBoxCaller = saved_; }
  CallerScope(const CallerScope&) = delete;
  CallerScope& operator=(const CallerScope&) = delete;

 private:
  DWORD saved_;
};

DWORD SelfId() { return static_cast<DWORD>(gettid()); }

// One call handed to the window thread. Completes with 0 when the task is
// dropped unrun (its window went away before the task's turn).
struct Request {
  std::mutex mutex;
  std::condition_variable cv;
  bool done = false;
  bool abandoned = false;  // the caller stopped waiting
  LRESULT result = 0;

  void Finish(LRESULT r) {
    {
      std::lock_guard<std::mutex> lock(mutex);
      if (done) return;
      done = true;
      result = r;
    }
    cv.notify_all();
  }
};
struct Completion {
  std::shared_ptr<Request> request;
  ~Completion() { request->Finish(0); }
};

// Runs fn on the window thread through target's queue and waits for it. 0
// when target is gone, when the task is dropped, or at once when the calling
// Thread is asked to stop (the task then does not run if it has not begun),
// so that a window thread that joins the caller never deadlocks on it.
LRESULT RunOnWindowThread(HWND target, std::function<LRESULT()> fn) {
  if (!CheckPoint()) return 0;
  auto request = std::make_shared<Request>();
  std::shared_ptr<Completion> completion(new Completion{request});
  bool posted = detail::PostTask(target, [completion, fn = std::move(fn)] {
    {
      std::lock_guard<std::mutex> lock(completion->request->mutex);
      if (completion->request->abandoned) return;
    }
    completion->request->Finish(fn());
  });
  if (!posted) return 0;
  completion.reset();
  std::unique_lock<std::mutex> lock(request->mutex);
  if (!WaitFor(lock, request->cv, [&] { return request->done; })) {
    request->abandoned = true;
    return 0;
  }
  return request->result;
}

}  // namespace

namespace detail {
DWORD MessageBoxCaller() { return tBoxCaller; }
}  // namespace detail

void SetBackend(std::unique_ptr<Backend> backend) {
  std::unique_ptr<Backend> old;
  {
    std::lock_guard<std::mutex> lock(gBackendMutex);
    old = std::move(gBackend);
    gBackend = std::move(backend);
    gBackendPtr = gBackend.get();
  }
}

Backend& GetBackend() {
  if (Backend* b = gBackendPtr.load()) return *b;
  std::lock_guard<std::mutex> lock(gBackendMutex);
  if (!gBackend) {
    // A program that installs nothing runs headless and quiet; its window
    // thread is the first thread that asks.
    gBackend = detail::MakeDefaultBackend();
    gBackendPtr = gBackend.get();
  }
  return *gBackend;
}

bool PostMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  bool ok = false;
  RunUnsuspended([&] {
    detail::WithLiveWindow(hwnd, [&](Window& w) { ok = w.Post(msg, wParam, lParam); });
  });
  return ok;
}

LRESULT SendMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (GetBackend().IsWindowThread()) {
    DialogBase* dialog = detail::DialogOf(hwnd);
    return dialog ? dialog->Dispatch(msg, wParam, lParam) : 0;
  }
  return RunOnWindowThread(hwnd, [hwnd, msg, wParam, lParam]() -> LRESULT {
    DialogBase* dialog = detail::DialogOf(hwnd);
    return dialog ? dialog->Dispatch(msg, wParam, lParam) : 0;
  });
}

int MessageBox(HWND owner, const std::string& text, const std::string& title, UINT type) {
  Backend& backend = GetBackend();
  DWORD caller = SelfId();
  if (backend.IsWindowThread()) {
    CallerScope scope(caller);
    return backend.ShowMessageBox(owner, text, title, type);
  }
  HWND target = owner ? owner : AfxGetMainWnd();
  if (!target) {
    // No window to show it over: the box belongs to the calling thread, as
    // an owner-less MessageBox on Windows does.
    if (!CheckPoint()) return 0;
    CallerScope scope(caller);
    return backend.ShowMessageBox(nullptr, text, title, type);
  }
  return static_cast<int>(RunOnWindowThread(target, [=]() -> LRESULT {
    CallerScope scope(caller);
    return GetBackend().ShowMessageBox(owner, text, title, type);
  }));
}

bool Shell_NotifyIcon(DWORD message, const NOTIFYICONDATA& data) {
  bool ok = false;
  RunUnsuspended([&] { ok = GetBackend().NotifyIcon(message, data); });
  return ok;
}

std::string NotifyTipText(const NOTIFYICONDATA& data) {
  size_t n = 0;
  while (n < sizeof data.szTip && data.szTip[n] != '\0') ++n;
  if (n == sizeof data.szTip) n = sizeof data.szTip - 1;  // no terminator: the first 63 bytes
  // A tip cut to 63 bytes may end inside a UTF-8 sequence; drop the fragment.
  size_t start = n;
  while (start > 0 && (static_cast<unsigned char>(data.szTip[start - 1]) & 0xC0) == 0x80) --start;
  if (start > 0) {
    unsigned char lead = static_cast<unsigned char>(data.szTip[start - 1]);
    size_t need = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    if (lead >= 0xC0 && n - (start - 1) < need) n = start - 1;
  }
  return std::string(data.szTip, n);
}

HMENU LoadPopupMenu(HINSTANCE module, int resource) {
  if (!module) return nullptr;
  const MenuTemplate* tmpl = module->FindMenu(resource);
  if (!tmpl) return nullptr;
  auto* menu = new PopupMenu();
  menu->resource = resource;
  for (const MenuItemTemplate& item : tmpl->popup) {
    MenuItem m;
    m.separator = item.id == 0 && item.text == nullptr;
    m.id = m.separator ? 0 : item.id;
    m.text = item.text ? Tr(item.text) : "";
    menu->items.push_back(std::move(m));
  }
  return menu;
}

UINT CheckMenuItem(HMENU menu, UINT id, UINT flags) {
  if (!menu) return static_cast<UINT>(-1);
  for (MenuItem& item : menu->items) {
    if (item.separator || item.id != id) continue;
    UINT previous = item.checked ? MF_CHECKED : MF_UNCHECKED;
    item.checked = (flags & MF_CHECKED) != 0;
    return previous;
  }
  return static_cast<UINT>(-1);
}

bool TrackPopupMenu(HMENU menu, UINT flags, int x, int y, HWND owner) {
  if (!menu) return false;
  UINT id = GetBackend().TrackPopup(*menu, flags, Point{x, y}, owner);
  if (id == 0) return false;
  PostMessage(owner, WM_COMMAND, MAKEWPARAM(id, 0), 0);
  return true;
}

void DestroyMenu(HMENU menu) { delete menu; }

Point GetCursorPos() { return GetBackend().GetCursorPos(); }

int GetSystemMetrics(int index) { return GetBackend().GetSystemMetrics(index); }

}  // namespace win
