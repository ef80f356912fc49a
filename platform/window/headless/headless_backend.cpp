// The headless backend: one message queue for all windows (as one Windows
// thread has), boxes and menus answered from queues, and records of
// everything shown.
#include "platform/window/headless/headless_backend.h"

#include <unistd.h>

#include <algorithm>

#include "platform/window/window_registry.h"

namespace win {

namespace {

constexpr size_t kKeep = 4096;  // records kept of each kind (a long headless run)

// Drops the oldest records first. Callers hold mutex_, since the deques are shared between
// threads.
template <class T>
void Keep(std::deque<T>& records) {
  while (records.size() > kKeep) records.pop_front();
}

// One terminal line: the box's line ends shown as " / ".
std::string OneLine(const std::string& text) {
  // In a "\r\n" pair the '\r' is skipped and the '\n' writes the separator, so "A\r\nB" becomes "A
  // / B" and not "A /  / B". A lone '\r' or '\n' counts as a line end too.
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    if (text[i] == '\n' || text[i] == '\r') {
      out += " / ";
    } else {
      out += text[i];
    }
  }
  return out;
}

bool IsButton(const ControlTemplate& c) {
  return c.kind == ControlKind::PushButton || c.kind == ControlKind::DefPushButton;
}

bool Inside(const Rect& r, Point p) {
  return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}

}  // namespace

// The constructing thread is recorded as the window thread, so build the backend on the thread
// that will pump messages. The kernel thread id is kept as well, for comparison with the caller of
// a message box.
HeadlessBackend::HeadlessBackend(bool printMessageBoxes, std::FILE* stream)
    : windowThread_(std::this_thread::get_id()),
      windowTid_(static_cast<DWORD>(gettid())),
      print_(printMessageBoxes),
      terminal_(printMessageBoxes),
      stream_(stream) {}

HeadlessBackend::~HeadlessBackend() = default;

std::unique_ptr<Window> HeadlessBackend::CreateDialogWindow(DialogBase& owner,
                                                            const DialogTemplate& tmpl,
                                                            HWND parent) {
  auto window = std::make_unique<HeadlessWindow>(*this, owner, tmpl, parent);
  std::lock_guard<std::mutex> lock(mutex_);
  // windows_ holds plain pointers while the caller owns the window, so Forget has to remove the
  // entry when the window goes. New windows are added at the end, an order that Find relies on.
  windows_.push_back(window.get());
  return window;
}

void HeadlessBackend::SetPrintMessageBoxes(bool on, std::FILE* stream) {
  std::lock_guard<std::mutex> lock(mutex_);
  print_ = on;
  stream_ = stream;
}

// May be called from any thread. The target is checked and the message queued under one lock, so
// Forget cannot run in between and leave a message for a dead window. Returns false if the target
// is no longer listed.
bool HeadlessBackend::Enqueue(HeadlessWindow* target, UINT msg, WPARAM wParam, LPARAM lParam) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (std::find(windows_.begin(), windows_.end(), target) == windows_.end()) return false;
    unsigned long long seq = nextSeq_++;
    // Holds one more than the number of the window thread's latest post, so a post numbered 7
    // stores 8. ProcessPending compares it with its limit.
    if (IsWindowThread()) lastOwnSeq_ = seq + 1;
    queue_.push_back(Queued{target, msg, wParam, lParam, seq});
    postLog_.push_back(PostedMessage{target, msg, wParam, lParam, static_cast<DWORD>(gettid())});
    Keep(postLog_);
    ++postCounts_[msg];
  }
  posted_.notify_all();
  return true;
}

// Queued messages go together with the window; otherwise a later window at the same address could
// receive them.
void HeadlessBackend::Forget(HeadlessWindow* window) {
  std::lock_guard<std::mutex> lock(mutex_);
  windows_.erase(std::remove(windows_.begin(), windows_.end(), window), windows_.end());
  queue_.erase(std::remove_if(queue_.begin(), queue_.end(),
                              [window](const Queued& q) { return q.target == window; }),
               queue_.end());
}

// Takes one message, waiting if need be. The queue is looked at before stop, so waiting messages
// come out first. False means that stop returned true or the deadline passed, with no message
// taken.
bool HeadlessBackend::Next(Queued& out, const std::function<bool()>& stop,
                           std::optional<std::chrono::steady_clock::time_point> deadline) {
  for (;;) {
    std::function<bool()> hook;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (!queue_.empty()) {
        out = queue_.front();
        queue_.pop_front();
        return true;
      }
      // Copied under the lock, so that SetIdleHook may replace the hook while this copy runs.
      hook = idleHook_;
    }
    // Predicates and hooks run unlocked: they may read the harness's records.
    if (stop && stop()) return false;
    // True from the hook means that it did some work, so the queue and stop are checked again
    // without waiting. The hook has to return false when it is out of work, because the deadline
    // is only looked at after that.
    if (hook && hook()) continue;
    std::unique_lock<std::mutex> lock(mutex_);
    // Checked again under the lock: a message posted while stop and the hook ran has already sent
    // its notification, and waiting now would miss it.
    if (!queue_.empty()) continue;
    if (!deadline) {
      posted_.wait(lock);
    } else if (posted_.wait_until(lock, *deadline) == std::cv_status::timeout) {
      // A post may arrive just as the time runs out; then the loop goes round once more and takes
      // it.
      if (queue_.empty()) return false;
    }
  }
}

void HeadlessBackend::Deliver(const Queued& m) {
  {
    // The lock is held for the check only. Handlers post messages and create windows, which locks
    // mutex_ again and would deadlock if it were still held.
    std::lock_guard<std::mutex> lock(mutex_);
    if (std::find(windows_.begin(), windows_.end(), m.target) == windows_.end()) return;
  }
  // Windows are destroyed on this thread only, so the target outlives the call.
  m.target->owner_.Dispatch(m.msg, m.wParam, m.lParam);
}

// Delivers what is queued without waiting and returns how many messages it took. On a thread other
// than the window thread it does nothing and returns 0.
int HeadlessBackend::ProcessPending() {
  if (!IsWindowThread()) return 0;
  int count = 0;
  unsigned long long limit;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    limit = nextSeq_;
  }
  for (;;) {
    Queued m;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (queue_.empty()) break;
      // Say messages 0 and 1 wait, so limit is 2. If the handler of 0 posts number 2, lastOwnSeq_
      // is 3 and limit moves to 3, so number 2 is delivered as well. A number 3 from another
      // thread then stays queued, because lastOwnSeq_ is not above 3. A busy worker thus cannot
      // keep this loop running.
      if (queue_.front().seq >= limit) {
        // Past what was there: go on only for what the handlers posted.
        if (lastOwnSeq_ <= limit) break;
        limit = nextSeq_;
      }
      m = queue_.front();
      queue_.pop_front();
    }
    Deliver(m);
    ++count;
  }
  return count;
}

// Another thread cannot pump, so it just gets the current value of done(). With a timeout of zero,
// done() is checked but no message is delivered.
bool HeadlessBackend::PumpUntil(const std::function<bool()>& done,
                                std::chrono::milliseconds timeout) {
  if (!IsWindowThread()) return done();
  auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    if (done()) return true;
    auto now = std::chrono::steady_clock::now();
    if (now >= deadline) return done();
    // Short slices, so that a condition set by another thread without a post
    // is seen too.
    Queued m;
    // A timeout of 25 ms gives waits of at most about 10, 10 and 5 ms when nothing is posted. A
    // false from Next needs no handling, since the loop checks done() and the deadline again.
    if (Next(m, done, std::min(deadline, now + std::chrono::milliseconds(10)))) Deliver(m);
  }
}

void HeadlessBackend::SetIdleHook(std::function<bool()> hook) {
  std::lock_guard<std::mutex> lock(mutex_);
  idleHook_ = std::move(hook);
}

size_t HeadlessBackend::PendingCount() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return queue_.size();
}

std::vector<PostedMessage> HeadlessBackend::PostLog() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return {postLog_.begin(), postLog_.end()};
}

// Counts every accepted post of this message number, including those already trimmed from
// postLog_.
size_t HeadlessBackend::PostedCount(UINT msg) const {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = postCounts_.find(msg);
  return it == postCounts_.end() ? 0 : it->second;
}

std::vector<HeadlessWindow*> HeadlessBackend::Windows() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return windows_;
}

// Searches from the newest window back, so with two windows of one template the later one is
// found.
HeadlessWindow* HeadlessBackend::Find(int templateId) const {
  std::lock_guard<std::mutex> lock(mutex_);
  for (auto it = windows_.rbegin(); it != windows_.rend(); ++it)
    if ((*it)->tmpl_.id == templateId) return *it;
  return nullptr;
}

// Only compares addresses and does not dereference hwnd, so a handle to a destroyed window can be
// passed in. Null matches nothing.
HeadlessWindow* HeadlessBackend::Live(HWND hwnd) const {
  std::lock_guard<std::mutex> lock(mutex_);
  for (HeadlessWindow* w : windows_)
    if (static_cast<Window*>(w) == hwnd) return w;
  return nullptr;
}

// Tells whether a user could act on the window now: it is visible, no open message box disables
// it, and it is not minimised unless minimisedToo allows that.
HeadlessWindow* HeadlessBackend::Usable(HWND hwnd, bool minimisedToo) const {
  HeadlessWindow* w = Live(hwnd);
  if (!w || !w->visible_ || w->disabled_ > 0 || (w->iconic_ && !minimisedToo)) return nullptr;
  return w;
}

// The simulated input below ends in a post, so true means that the message was queued, not that
// its handler has run. Pump the queue before checking the effect.
bool HeadlessBackend::PostUser(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  return win::PostMessage(hwnd, msg, wParam, lParam);
}

bool HeadlessBackend::ClickButton(HWND hwnd, int controlId) {
  HeadlessWindow* w = Usable(hwnd);
  if (!w) return false;
  const HeadlessWindow::Control* c = w->FindControl(controlId);
  if (!c || !IsButton(*c->tmpl)) return false;
  return PostUser(hwnd, WM_COMMAND, MAKEWPARAM(static_cast<unsigned>(controlId), BN_CLICKED), 0);
}

bool HeadlessBackend::DoubleClick(HWND hwnd, bool right, Point client) {
  HeadlessWindow* w = Usable(hwnd);
  if (!w) return false;
  Rect c = w->ClientRect();
  // Client coordinates start at 0 and exclude the far edge: in a client area 300 wide, x = 299 is
  // accepted and 300 is not.
  if (client.x < 0 || client.y < 0 || client.x >= c.Width() || client.y >= c.Height()) return false;
  // Buttons take their own clicks; the statics report none and let the
  // double click reach the window.
  for (const auto& control : w->controls_)
    if (IsButton(*control.tmpl) && Inside(control.rect, client)) return false;
  return PostUser(hwnd, right ? WM_RBUTTONDBLCLK : WM_LBUTTONDBLCLK,
                  right ? MK_RBUTTON : MK_LBUTTON, MAKELPARAM(client.x, client.y));
}

// IDCANCEL is posted even if the template has no such button.
bool HeadlessBackend::PressEscape(HWND hwnd) {
  if (!Usable(hwnd)) return false;
  return PostUser(hwnd, WM_COMMAND, MAKEWPARAM(static_cast<unsigned>(IDCANCEL), BN_CLICKED), 0);
}

bool HeadlessBackend::PressEnter(HWND hwnd) {
  HeadlessWindow* w = Usable(hwnd);
  if (!w) return false;
  // IDOK is sent when no control is a default push button; if there are several, the last one
  // wins.
  int id = IDOK;
  for (const auto& control : w->controls_)
    if (control.tmpl->kind == ControlKind::DefPushButton) id = control.tmpl->id;
  return PostUser(hwnd, WM_COMMAND, MAKEWPARAM(static_cast<unsigned>(id), BN_CLICKED), 0);
}

bool HeadlessBackend::ClickCloseButton(HWND hwnd) {
  HeadlessWindow* w = Usable(hwnd, true);
  if (!w || !w->HasCaption() || !w->HasSystemMenu()) return false;
  return PostUser(hwnd, WM_SYSCOMMAND, SC_CLOSE, 0);
}

bool HeadlessBackend::ChooseSystemMenuItem(HWND hwnd, UINT command) {
  HeadlessWindow* w = Usable(hwnd, true);
  if (!w || !w->HasSystemMenu()) return false;
  const UINT standard[] = {SC_SIZE, SC_MOVE, SC_MINIMIZE, SC_CLOSE, SC_RESTORE};
  // The standard commands are accepted even if systemMenu_ does not list them. Other commands must
  // match an item there that is not a separator.
  bool known = std::find(std::begin(standard), std::end(standard), command) != std::end(standard);
  for (const MenuItem& item : w->systemMenu_)
    if (!item.separator && item.id == command) known = true;
  if (!known) return false;
  return PostUser(hwnd, WM_SYSCOMMAND, command, 0);
}

// The icon's id travels in wParam and the mouse message in lParam. It is posted to the window that
// registered the icon, provided that a nonzero callback message was set. A null hwnd picks the
// first icon with this id.
bool HeadlessBackend::SendTrayEvent(UINT iconId, UINT mouseMessage, HWND hwnd) {
  std::optional<NotifyIconState> icon = FindNotifyIcon(iconId, hwnd);
  if (!icon || !(icon->flags & NIF_MESSAGE) || icon->callbackMessage == 0) return false;
  return PostUser(icon->hWnd, icon->callbackMessage, iconId, static_cast<LPARAM>(mouseMessage));
}

bool HeadlessBackend::ClickTrayIcon(UINT iconId, bool right, HWND hwnd) {
  return SendTrayEvent(iconId, right ? WM_RBUTTONDOWN : WM_LBUTTONDOWN, hwnd) &&
         SendTrayEvent(iconId, right ? WM_RBUTTONUP : WM_LBUTTONUP, hwnd);
}

void HeadlessBackend::SetCursorPos(Point p) {
  std::lock_guard<std::mutex> lock(mutex_);
  cursor_ = p;
}

Point HeadlessBackend::GetCursorPos() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return cursor_;
}

int HeadlessBackend::GetSystemMetrics(int index) const {
  switch (index) {
    case SM_CXSCREEN:
      return HeadlessMetrics::kScreenWidth;
    case SM_CYSCREEN:
      return HeadlessMetrics::kScreenHeight;
    case SM_CYCAPTION:
      return HeadlessMetrics::kCaption;
    case SM_CXBORDER:
    case SM_CYBORDER:
      return HeadlessMetrics::kBorder;
    case SM_CXDLGFRAME:
    case SM_CYDLGFRAME:
      return HeadlessMetrics::kDialogFrame;
    case SM_CXICON:
    case SM_CYICON:
      return HeadlessMetrics::kIcon;
    default:
      return 0;
  }
}

// ---- message boxes

void HeadlessBackend::QueueAnswer(int result) {
  // Wrapped in a function so that fixed and computed answers share one queue and keep their order.
  QueueAnswer(BoxAnswer([result](const MessageBoxRecord&) { return result; }));
}

void HeadlessBackend::QueueAnswer(BoxAnswer answer) {
  std::lock_guard<std::mutex> lock(mutex_);
  answers_.push_back(std::move(answer));
}

int HeadlessBackend::ShowMessageBox(HWND owner, const std::string& text, const std::string& title,
                                    UINT type) {
  MessageBoxRecord record;
  record.owner = owner;
  record.title = title;
  record.text = text;
  record.type = type;
  record.callerThread = detail::MessageBoxCaller();
  // Zero means that no other caller was noted, so the current thread is taken as the caller.
  if (record.callerThread == 0) record.callerThread = static_cast<DWORD>(gettid());
  record.fromWindowThread = record.callerThread == windowTid_;
  BoxAnswer answer;
  size_t index;
  bool print;
  std::FILE* stream;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // A box opened while another is still being answered gets depth 2.
    record.depth = ++openBoxes_;
    if (!answers_.empty()) {
      answer = std::move(answers_.front());
      answers_.pop_front();
    }
    // Stored before it is answered, so that an answer function can already see the open box in
    // MessageBoxes().
    boxes_.push_back(record);
    // The index counts from the first box ever shown, so it stays valid when old records are
    // dropped. With 10 dropped and 4097 held it is 4106; after one more drop the record is at 4106
    // - 11 = 4095, the last place.
    index = boxesDropped_ + boxes_.size() - 1;
    while (boxes_.size() > kKeep) {
      boxes_.pop_front();
      ++boxesDropped_;
    }
    print = print_;
    stream = stream_;
  }
  if (print && stream) {
    std::fprintf(stream, "[%s] %s\n", title.c_str(), OneLine(text).c_str());
    std::fflush(stream);
  }
  // The box disables its owner while open, as a modal box does.
  HeadlessWindow* ownerWindow = IsWindowThread() ? Live(owner) : nullptr;
  // A counter and not a flag, because nested boxes may share an owner. It is changed without the
  // mutex, which is why other threads leave it alone.
  if (ownerWindow) ++ownerWindow->disabled_;
  // Called without the lock, so the answer may click, post or open another box. With no answer
  // queued the box returns IDOK.
  int result = answer ? answer(record) : IDOK;
  // The answer may have destroyed the owner, so it is looked up again before it is touched.
  if (ownerWindow && Live(owner) == ownerWindow) --ownerWindow->disabled_;
  // A box with only an OK button cannot be cancelled; closing it counts as OK, as in Win32. The
  // mask leaves out the icon bits: MB_ICONHAND alone, 0x10, gives 0, which is MB_OK.
  if ((type & 0x0F) == MB_OK && result == IDCANCEL) result = IDOK;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    --openBoxes_;
    // Nested boxes may have pushed this record out meanwhile. The test also keeps the unsigned
    // subtraction from wrapping.
    if (index >= boxesDropped_) boxes_[index - boxesDropped_].result = result;
  }
  return result;
}

std::vector<MessageBoxRecord> HeadlessBackend::MessageBoxes() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return {boxes_.begin(), boxes_.end()};
}

int HeadlessBackend::OpenMessageBoxes() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return openBoxes_;
}

// ---- popup menus

void HeadlessBackend::QueueMenuChoice(UINT id) {
  QueueMenuChoice(MenuChoice([id](const PopupMenu&) { return id; }));
}

void HeadlessBackend::QueueMenuChoice(MenuChoice choice) {
  std::lock_guard<std::mutex> lock(mutex_);
  menuChoices_.push_back(std::move(choice));
}

UINT HeadlessBackend::TrackPopup(const PopupMenu& menu, UINT flags, Point at, HWND owner) {
  MenuChoice choice;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!menuChoices_.empty()) {
      choice = std::move(menuChoices_.front());
      menuChoices_.pop_front();
    }
  }
  UINT chosen = choice ? choice(menu) : 0;
  // Only the id of a real item counts. Another id, like an empty queue, gives 0, which means that
  // nothing was chosen.
  bool isItem = std::any_of(menu.items.begin(), menu.items.end(), [chosen](const MenuItem& i) {
    return !i.separator && i.id == chosen;
  });
  if (!isItem) chosen = 0;
  std::lock_guard<std::mutex> lock(mutex_);
  menus_.push_back(TrackedMenu{menu, flags, at, owner, chosen});
  Keep(menus_);
  return chosen;
}

std::vector<TrackedMenu> HeadlessBackend::TrackedMenus() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return {menus_.begin(), menus_.end()};
}

// ---- notification area

bool HeadlessBackend::NotifyIcon(DWORD message, const NOTIFYICONDATA& data) {
  NotifyCall call;
  call.message = message;
  call.data = data;
  call.iconResource = (data.uFlags & NIF_ICON) && data.hIcon ? data.hIcon->resource : 0;
  call.tip = (data.uFlags & NIF_TIP) ? NotifyTipText(data) : std::string();
  call.thread = static_cast<DWORD>(gettid());

  std::lock_guard<std::mutex> lock(mutex_);
  // An icon is known by window and id together, so two windows may use the same id.
  auto it = std::find_if(icons_.begin(), icons_.end(), [&](const NotifyIconState& s) {
    return s.hWnd == data.hWnd && s.id == data.uID;
  });
  // Only the fields named in uFlags change. An icon added with flags 0x3 and modified with NIF_TIP
  // ends with 0x7 and keeps its image and callback message.
  auto update = [&](NotifyIconState& s) {
    s.flags |= data.uFlags;
    if (data.uFlags & NIF_MESSAGE) s.callbackMessage = data.uCallbackMessage;
    if (data.uFlags & NIF_ICON) s.iconResource = call.iconResource;
    if (data.uFlags & NIF_TIP) s.tip = call.tip;
  };
  switch (message) {
    // Adding fails if the icon exists already, while modifying and deleting fail if it does not; a
    // failed call leaves icons_ unchanged.
    case NIM_ADD:
      if (it == icons_.end()) {
        NotifyIconState s;
        s.hWnd = data.hWnd;
        s.id = data.uID;
        update(s);
        icons_.push_back(std::move(s));
        call.ok = true;
      }
      break;
    case NIM_MODIFY:
      if (it != icons_.end()) {
        update(*it);
        call.ok = true;
      }
      break;
    case NIM_DELETE:
      if (it != icons_.end()) {
        icons_.erase(it);
        call.ok = true;
      }
      break;
    default:
      break;
  }
  // Read before call is moved into the history. Failed calls are recorded and counted as well.
  bool ok = call.ok;
  notifyHistory_.push_back(std::move(call));
  Keep(notifyHistory_);
  ++notifyCalls_;
  return ok;
}

std::vector<NotifyIconState> HeadlessBackend::NotifyIcons() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return icons_;
}

std::optional<NotifyIconState> HeadlessBackend::FindNotifyIcon(UINT id, HWND hwnd) const {
  std::lock_guard<std::mutex> lock(mutex_);
  for (const NotifyIconState& s : icons_)
    if (s.id == id && (!hwnd || s.hWnd == hwnd)) return s;
  return std::nullopt;
}

std::vector<NotifyCall> HeadlessBackend::NotifyHistory() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return {notifyHistory_.begin(), notifyHistory_.end()};
}

size_t HeadlessBackend::NotifyCallCount() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return notifyCalls_;
}

}  // namespace win
