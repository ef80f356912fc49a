// Internal to platform/window/qt/: not for code outside this subsystem.
// Shell_NotifyIconA on the Qt backend: one QSystemTrayIcon per (window, id).
//
// NotifyIcon may be called from any thread. Every request goes through one
// queue that the window thread works off in order, so that a change made by
// the animation thread can never overtake an earlier one, nor a removal made
// after it; the picture is copied at the call, so the caller may destroy its
// icon as soon as the call returns. From another thread the call returns
// true at once (the outcome is not waited for: a caller that blocked here
// while the window thread joins it would never return).
//
// At rest the animation repeats itself: a change that would leave an icon's
// picture, tip and callback as they are is dropped at the call, before it
// wakes the window thread, and each picture is turned into a Qt icon once.
//
// Clicks reach the icon's window as its callback message, posted, with the
// icon id in wParam and the mouse message in lParam: WM_LBUTTONDOWN for a
// left click, WM_RBUTTONDOWN for a right click, WM_LBUTTONDBLCLK for a
// double click. Qt reports presses only, so no button-up messages follow.
#pragma once

#include <QImage>
#include <QObject>
#include <QSystemTrayIcon>

#include <deque>
#include <map>
#include <memory>
#include <utility>
#include <mutex>
#include <string>
#include <vector>

#include "platform/window/qt/backend_context.h"
#include "platform/window/window_system.h"

namespace win::qt {

class TrayIcons {
 public:
  explicit TrayIcons(BackendContext& context);
  ~TrayIcons();
  TrayIcons(const TrayIcons&) = delete;
  TrayIcons& operator=(const TrayIcons&) = delete;

  bool Notify(DWORD message, const NOTIFYICONDATA& data, bool onWindowThread);

  struct Entry {
    HWND window = nullptr;
    UINT id = 0;
    UINT callback = 0;
    int resource = 0;  // of the picture shown, 0 for none
    std::string tip;
    std::unique_ptr<QSystemTrayIcon> icon;
  };
  const std::vector<std::unique_ptr<Entry>>& Entries() const { return entries_; }

 private:
  struct Request {
    DWORD message = 0;
    HWND window = nullptr;
    UINT id = 0;
    UINT flags = 0;
    UINT callback = 0;
    bool hasIcon = false;
    int resource = 0;
    const void* handle = nullptr;  // the caller's icon, for telling pictures apart
    QImage image;
    std::string tip;
  };
  // What the requests so far have made of one icon.
  struct Shown {
    UINT callback = 0;
    bool hasIcon = false;
    int resource = 0;
    const void* handle = nullptr;
    std::string tip;
    bool operator==(const Shown&) const = default;
  };
  // True when the request changes what its icon shows (or adds or removes
  // it); records the result. Under mutex_.
  bool Changes(const Request& request);
  void Drain();
  bool Apply(const Request& request);
  // The Qt icon of the request's picture, made once per resource.
  QIcon IconFor(const Request& request);
  Entry* Find(HWND window, UINT id);
  void Clicked(const Entry& entry, QSystemTrayIcon::ActivationReason reason);

  BackendContext& context_;
  QObject dispatcher_;  // lives on the window thread; target of the queued drains
  std::mutex mutex_;
  std::deque<Request> queue_;
  std::vector<std::unique_ptr<Entry>> entries_;
  std::map<std::pair<HWND, UINT>, Shown> requested_;  // under mutex_
  // Each picture made into a Qt icon once; by resource, the pixels kept to
  // tell two modules' pictures of one number apart. Window thread.
  std::map<int, std::pair<QImage, QIcon>> rendered_;
};

}  // namespace win::qt
