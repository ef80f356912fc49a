/*
 * Takes tray icon requests from different threads and applies them to QSystemTrayIcon objects on
 * the window thread. Two records are kept: requested_, guarded by mutex_, holds what callers have
 * asked for and lets repeated requests be dropped early; entries_ holds the icons themselves and
 * is used without the lock. A request passes through Notify and Changes, then either goes straight
 * to Apply or waits in queue_ for Drain. Clicks travel the other way, as messages posted to the
 * window that registered the icon.
 */
#include "platform/window/qt/tray_icons.h"

#include <algorithm>
#include <cstring>

#include "platform/window/qt/icon_image.h"
#include "platform/window/qt/qt_window.h"

namespace win::qt {
namespace {

constexpr UINT WM_MBUTTONDOWN = 0x0207;

}  // namespace

TrayIcons::TrayIcons(BackendContext& context) : context_(context) {}

TrayIcons::~TrayIcons() = default;

// Returns whether the request has to reach Apply, and records it as requested at once, before it
// is applied. The caller must hold mutex_.
bool TrayIcons::Changes(const Request& r) {
  const auto key = std::make_pair(r.window, r.id);
  if (r.message == NIM_DELETE) {
    requested_.erase(key);
    return true;
  }
  // An unknown icon or message: Apply answers it.
  if (r.message != NIM_ADD && (r.message != NIM_MODIFY || !requested_.contains(key))) return true;
  Shown& shown = requested_[key];  // an added icon starts from nothing shown
  // Starting from a copy means that fields without a flag compare equal: a NIM_MODIFY that carries
  // only the tip already recorded leaves next equal to shown and is dropped.
  Shown next = shown;
  if ((r.flags & NIF_MESSAGE) != 0) next.callback = r.callback;
  if ((r.flags & NIF_TIP) != 0) next.tip = r.tip;
  if (r.hasIcon) {
    next.hasIcon = true;
    next.resource = r.resource;
    next.handle = r.handle;
  }
  // A picture without a resource number cannot be told from another one.
  const bool same = r.message == NIM_MODIFY && next == shown && !(r.hasIcon && r.resource == 0);
  shown = next;
  return !same;
}

bool TrayIcons::Notify(DWORD message, const NOTIFYICONDATA& data, bool onWindowThread) {
  Request request;
  request.message = message;
  request.window = data.hWnd;
  request.id = data.uID;
  request.flags = data.uFlags;
  request.callback = data.uCallbackMessage;
  if ((data.uFlags & NIF_ICON) != 0) {
    // Set even for a null hIcon. The resource then stays 0, so Changes does not drop the request
    // as a repeat.
    request.hasIcon = true;
    if (data.hIcon != nullptr) {
      request.resource = data.hIcon->resource;
      request.handle = data.hIcon;
    }
  }
  if ((data.uFlags & NIF_TIP) != 0) request.tip = NotifyTipText(data);
  // The picture is copied only for a request that changes something.
  auto takePicture = [&] {
    if (request.hasIcon && data.hIcon != nullptr) request.image = ImageOf(*data.hIcon);
  };

  if (onWindowThread) {
    {
      // The lock ends with this block because Drain takes mutex_ again, and a std::mutex must not
      // be locked twice by one thread.
      std::lock_guard<std::mutex> lock(mutex_);
      if (!Changes(request)) return true;
    }
    takePicture();
    // Requests already queued by other threads go first; otherwise a NIM_MODIFY made here could
    // miss an icon whose NIM_ADD is still waiting.
    Drain();
    return Apply(request);
  }
  {
    // One lock covers the check and the push, so the queue keeps the order in which requested_ was
    // updated. The picture is copied now because Apply runs later and must not depend on the
    // caller's data.
    std::lock_guard<std::mutex> lock(mutex_);
    if (!Changes(request)) return true;
    takePicture();
    queue_.push_back(std::move(request));
  }
  QMetaObject::invokeMethod(&dispatcher_, [this] { Drain(); }, Qt::QueuedConnection);
  // Here true means accepted, not applied: the result of the later Apply is dropped in Drain.
  return true;
}

// The lock is held only to take one request, so other threads can queue more while Apply works.
// With two requests queued, the first posted call may handle both, and the second then finds the
// queue empty and returns.
void TrayIcons::Drain() {
  for (;;) {
    Request request;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (queue_.empty()) return;
      request = std::move(queue_.front());
      queue_.pop_front();
    }
    Apply(request);
  }
}

// Keeps one rendered icon for each resource number and renders again when the picture under that
// number differs. Pictures with number 0 share no identity, so they are not cached.
QIcon TrayIcons::IconFor(const Request& r) {
  if (r.resource == 0) return QIconOf(r.image);
  auto& slot = rendered_[r.resource];
  if (slot.second.isNull() || slot.first != r.image) slot = {r.image, QIconOf(r.image)};
  return slot.second;
}

TrayIcons::Entry* TrayIcons::Find(HWND window, UINT id) {
  for (auto& e : entries_) {
    if (e->window == window && e->id == id) return e.get();
  }
  return nullptr;
}

bool TrayIcons::Apply(const Request& r) {
  Entry* entry = Find(r.window, r.id);
  switch (r.message) {
    case NIM_ADD: {
      if (entry != nullptr) return false;
      auto fresh = std::make_unique<Entry>();
      fresh->window = r.window;
      fresh->id = r.id;
      fresh->icon = std::make_unique<QSystemTrayIcon>();
      // The Entry lives on the heap, so this pointer stays valid when entries_ grows. The entry
      // owns the icon, so the connection that uses the pointer ends with it.
      Entry* raw = fresh.get();
      QObject::connect(fresh->icon.get(), &QSystemTrayIcon::activated, &dispatcher_,
                       [this, raw](QSystemTrayIcon::ActivationReason reason) { Clicked(*raw, reason); });
      entries_.push_back(std::move(fresh));
      entry = raw;
      break;
    }
    case NIM_MODIFY:
      if (entry == nullptr) return false;
      break;
    case NIM_DELETE:
      if (entry == nullptr) return false;
      entry->icon->hide();
      entries_.erase(std::find_if(entries_.begin(), entries_.end(),
                                  [entry](const std::unique_ptr<Entry>& e) { return e.get() == entry; }));
      // The entry is destroyed by now, so this case must not fall through to the field updates
      // below.
      return true;
    default:
      return false;
  }
  if ((r.flags & NIF_MESSAGE) != 0) entry->callback = r.callback;
  if ((r.flags & NIF_TIP) != 0) {
    entry->tip = r.tip;
    entry->icon->setToolTip(QString::fromUtf8(r.tip.c_str()));
  }
  if (r.hasIcon) {
    entry->resource = r.resource;
    entry->icon->setIcon(IconFor(r));
  }
  // Qt refuses to show an icon without a picture (and says so on standard
  // error); such an entry appears with its first picture.
  if (!entry->icon->isVisible() && !entry->icon->icon().isNull()) entry->icon->show();
  if (r.message == NIM_ADD) return QSystemTrayIcon::isSystemTrayAvailable();
  return true;
}

// The callback message carries the icon id in wParam and the mouse message in lParam: a right
// click on icon 7 posts callback, 7, WM_RBUTTONDOWN.
void TrayIcons::Clicked(const Entry& entry, QSystemTrayIcon::ActivationReason reason) {
  LPARAM mouse = 0;
  switch (reason) {
    case QSystemTrayIcon::Trigger:
      mouse = WM_LBUTTONDOWN;
      break;
    case QSystemTrayIcon::Context:
      mouse = WM_RBUTTONDOWN;
      break;
    case QSystemTrayIcon::DoubleClick:
      mouse = WM_LBUTTONDBLCLK;
      break;
    case QSystemTrayIcon::MiddleClick:
      mouse = WM_MBUTTONDOWN;
      break;
    default:
      return;
  }
  if (entry.callback == 0 || entry.window == nullptr) return;
  // The icon may outlive its window for a moment (the program removes its
  // icons after the window is gone); post only to a window that exists.
  const auto& all = context_.windows;
  const bool alive = std::any_of(all.begin(), all.end(),
                                 [&](const QtWindow* w) { return static_cast<const Window*>(w) == entry.window; });
  if (alive) entry.window->Post(entry.callback, entry.id, mouse);
}

}  // namespace win::qt
