/*
 * Keeps track of which dialogs have a live window and carries tasks to the window's thread.
 * PostTask stores a task under a number and posts that number to the window; RunPostedTask takes
 * the task out by it and runs it. Unregistering a dialog drops the tasks still waiting for its
 * window. One mutex guards all of this state.
 */
#include "platform/window/window_registry.h"

#include <map>
#include <mutex>
#include <unordered_map>
#include <utility>
#include <vector>

namespace win::detail {

namespace {

struct Task {
  HWND target;
  std::function<void()> run;
};

// One lock for windows and tasks: a post to a window and its destruction
// never interleave, so a handle that is gone is reported, not dereferenced.
std::mutex gMutex;
// These two maps mirror each other and must be changed together.
std::unordered_map<const DialogBase*, Window*> gByDialog;
std::unordered_map<const Window*, DialogBase*> gByWindow;
std::map<LPARAM, Task> gTasks;
LPARAM gNextTask = 1;

}  // namespace

void RegisterDialog(DialogBase* dialog, Window* window) {
  std::lock_guard<std::mutex> lock(gMutex);
  gByDialog[dialog] = window;
  gByWindow[window] = dialog;
}

void UnregisterDialog(DialogBase* dialog) {
  std::vector<Task> dropped;
  {
    std::lock_guard<std::mutex> lock(gMutex);
    auto it = gByDialog.find(dialog);
    if (it == gByDialog.end()) return;
    Window* window = it->second;
    gByWindow.erase(window);
    gByDialog.erase(it);
    for (auto t = gTasks.begin(); t != gTasks.end();) {
      if (t->second.target == window) {
        dropped.push_back(std::move(t->second));
        t = gTasks.erase(t);
      } else {
        ++t;
      }
    }
  }
  // Destroyed outside the lock: a dropped task wakes its waiter.
  dropped.clear();
}

// fn runs with gMutex held, which keeps the window registered meanwhile. It must not call back
// into this registry, since the mutex is not recursive.
bool WithLiveWindow(HWND hwnd, const std::function<void(Window&)>& fn) {
  if (!hwnd) return false;
  std::lock_guard<std::mutex> lock(gMutex);
  if (!gByWindow.count(hwnd)) return false;
  fn(*hwnd);
  return true;
}

bool WithDialogWindow(const DialogBase* dialog, const std::function<void(Window&)>& fn) {
  std::lock_guard<std::mutex> lock(gMutex);
  auto it = gByDialog.find(dialog);
  if (it == gByDialog.end()) return false;
  fn(*it->second);
  return true;
}

// The lock ends with the return, so the pointer is a snapshot; WithDialogWindow holds the
// registration during use.
HWND WindowOf(const DialogBase* dialog) {
  std::lock_guard<std::mutex> lock(gMutex);
  auto it = gByDialog.find(dialog);
  return it == gByDialog.end() ? nullptr : it->second;
}

DialogBase* DialogOf(HWND hwnd) {
  std::lock_guard<std::mutex> lock(gMutex);
  auto it = gByWindow.find(hwnd);
  return it == gByWindow.end() ? nullptr : it->second;
}

bool PostTask(HWND target, std::function<void()> task) {
  Task dropped;
  {
    std::lock_guard<std::mutex> lock(gMutex);
    if (!target || !gByWindow.count(target)) {
      dropped.run = std::move(task);
    } else {
      LPARAM id = gNextTask++;
      gTasks[id] = Task{target, std::move(task)};
      // Stored before posting and under the lock, so the receiving thread cannot look for the
      // number too early.
      if (target->Post(WM_PLATFORM_INVOKE, 0, id)) return true;
      dropped = std::move(gTasks[id]);
      gTasks.erase(id);
    }
  }
  return false;  // dropped's task is destroyed here, outside the lock
}

void RunPostedTask(LPARAM id) {
  std::function<void()> run;
  {
    std::lock_guard<std::mutex> lock(gMutex);
    auto it = gTasks.find(id);
    // The task was dropped with its window, or has already run.
    if (it == gTasks.end()) return;
    run = std::move(it->second.run);
    gTasks.erase(it);
  }
  // Run after unlocking, so that the task may use the registry itself.
  run();
}

}  // namespace win::detail
