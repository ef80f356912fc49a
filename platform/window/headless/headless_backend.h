// Interface of the platform layer: code above the layer may include this header.
// The headless window system: windows, boxes, menus and notification icons
// without a display. It serves `quentor --headless` (message boxes printed on
// standard error and answered OK) and is the test harness: a test acts as the
// user (clicks, double clicks, tray clicks, keys, answers to boxes and menus),
// pumps the messages, and reads back everything a user could see.
//
// Geometry is fixed so that it can be computed in tests: the dialog base unit
// is 6 x 12 pixels (a 9 point gothic font at 96 dpi; one dialog unit is 1.5
// pixels either way, rounded as MulDiv does), the caption bar is 19 pixels
// high (SM_CYCAPTION), a dialog frame (WS_DLGFRAME, DS_MODALFRAME) is 3 pixels
// on each side, a plain border 1 pixel, the screen 1024 x 768, icons 32 x 32.
// A minimised window sits at (-32000, -32000), 160 x 24, as on Windows.
//
// Threads: the thread that constructs the backend is the window thread. Post,
// NotifyIcon and the harness's queue and record functions may be called from
// any thread; the user actions, pumping and window read-back are for the
// window thread (the test's main thread).
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/window/window_system.h"

namespace win {

class HeadlessBackend;

struct HeadlessMetrics {
  static constexpr int kBaseUnitX = 6;
  static constexpr int kBaseUnitY = 12;
  static constexpr int kCaption = 19;
  static constexpr int kDialogFrame = 3;
  static constexpr int kBorder = 1;
  static constexpr int kIcon = 32;
  static constexpr int kScreenWidth = 1024;
  static constexpr int kScreenHeight = 768;
  static constexpr Rect kMinimised{-32000, -32000, -32000 + 160, -32000 + 24};
};

// Dialog units to pixels with the headless base units (MulDiv rounding).
int HeadlessDluToPixelsX(int dlu);
int HeadlessDluToPixelsY(int dlu);
// Frame thickness and caption height that a style gives a window.
int HeadlessFrameThickness(DWORD style);
int HeadlessCaptionHeight(DWORD style);

class HeadlessWindow : public Window {
 public:
  HeadlessWindow(HeadlessBackend& backend, DialogBase& owner, const DialogTemplate& tmpl,
                 HWND parent);
  ~HeadlessWindow() override;

  // Window
  void SetItemText(int controlId, const std::string& text) override;
  std::string GetItemText(int controlId) const override;
  void SetTitle(const std::string& text) override;
  std::string GetTitle() const override { return title_; }
  void Show(int swCommand) override;
  bool IsVisible() const override { return visible_; }
  bool IsIconic() const override { return iconic_; }
  Rect GetWindowRect() const override { return iconic_ ? HeadlessMetrics::kMinimised : rect_; }
  Rect GetNormalRect() const override { return rect_; }
  void Move(const Rect& r, bool repaint) override;
  // With WS_VISIBLE while shown, as GetWindowLong reports it.
  DWORD GetStyle() const override { return style_ | (visible_ ? WS_VISIBLE : 0); }
  void SetStyle(DWORD style) override { style_ = style & ~WS_VISIBLE; }
  void SetTopMost(bool topMost) override { topMost_ = topMost; }
  bool IsTopMost() const override { return topMost_; }
  void AppendSystemMenuItem(UINT id, const std::string& text) override;
  bool HasSystemMenu() const override { return (style_ & WS_SYSMENU) != 0; }
  void SetIcon(HICON bigIcon) override;
  bool SetForeground() override;
  void SetFocus() override { ++focusCount_; }
  void Invalidate() override { ++invalidateCount_; }
  bool Post(UINT msg, WPARAM wParam, LPARAM lParam) override;
  int RunModal() override;
  void EndModal(int result) override;

  // Read-back for tests.
  struct Control {
    const ControlTemplate* tmpl;
    Rect rect;  // client coordinates, pixels
    std::string text;
  };
  const DialogTemplate& Template() const { return tmpl_; }
  DialogBase& Owner() const { return owner_; }
  DWORD ExStyle() const { return tmpl_.exStyle; }
  bool HasCaption() const { return (style_ & WS_CAPTION) == WS_CAPTION; }
  // The client area in screen pixels (of the restored window).
  Rect ClientRect() const;
  const std::vector<Control>& Controls() const { return controls_; }
  const Control* FindControl(int id) const;
  const std::vector<MenuItem>& SystemMenuItems() const { return systemMenu_; }
  int IconResource() const { return iconResource_; }  // 0 when none set
  int ForegroundCount() const { return foregroundCount_; }
  int FocusCount() const { return focusCount_; }
  int InvalidateCount() const { return invalidateCount_; }
  int MoveCount() const { return moveCount_; }
  bool EndRequested() const { return endRequested_; }
  int EndResult() const { return endResult_; }
  // False while a message box owned by this window is open (input disabled).
  bool Enabled() const { return disabled_ == 0; }

 private:
  friend class HeadlessBackend;
  void SendSize(UINT type);

  HeadlessBackend& backend_;
  DialogBase& owner_;
  const DialogTemplate& tmpl_;
  std::vector<Control> controls_;
  std::string title_;
  Rect rect_;  // the restored rectangle; the minimised one is kMinimised
  DWORD style_;
  bool visible_ = false;
  bool iconic_ = false;
  bool topMost_ = false;
  std::vector<MenuItem> systemMenu_;
  int iconResource_ = 0;
  int foregroundCount_ = 0;
  int focusCount_ = 0;
  int invalidateCount_ = 0;
  int moveCount_ = 0;
  int disabled_ = 0;
  int loops_ = 0;
  bool endRequested_ = false;
  int endResult_ = 0;
};

struct MessageBoxRecord {
  HWND owner = nullptr;
  std::string title;
  std::string text;
  UINT type = 0;
  DWORD callerThread = 0;        // the thread that called MessageBox
  bool fromWindowThread = false;  // that thread is the window thread
  int depth = 0;                 // 1 for a box with no other box open
  int result = -1;               // -1 while the box is open
};

struct NotifyIconState {
  HWND hWnd = nullptr;
  UINT id = 0;
  UINT flags = 0;  // NIF_* that were ever given
  UINT callbackMessage = 0;
  int iconResource = 0;  // 0 for no picture
  std::string tip;
};

struct NotifyCall {
  DWORD message = 0;  // NIM_*
  NOTIFYICONDATA data;  // as given, hIcon not to be dereferenced later
  int iconResource = 0;
  std::string tip;
  bool ok = false;
  DWORD thread = 0;
};

struct TrackedMenu {
  PopupMenu menu;  // with its check marks as tracked
  UINT flags = 0;
  Point at;
  HWND owner = nullptr;
  UINT chosen = 0;
};

struct PostedMessage {
  HWND hwnd;
  UINT msg;
  WPARAM wParam;
  LPARAM lParam;
  DWORD thread;
};

class HeadlessBackend : public Backend {
 public:
  // printMessageBoxes: the terminal mode of `quentor --headless`: every box
  // prints "[title] text" (line ends as " / ") as one line on stream.
  explicit HeadlessBackend(bool printMessageBoxes = false, std::FILE* stream = stderr);
  ~HeadlessBackend() override;

  // Backend
  const char* Name() const override { return "headless"; }
  std::unique_ptr<Window> CreateDialogWindow(DialogBase& owner, const DialogTemplate& tmpl,
                                             HWND parent) override;
  int ShowMessageBox(HWND owner, const std::string& text, const std::string& title,
                     UINT type) override;
  UINT TrackPopup(const PopupMenu& menu, UINT flags, Point at, HWND owner) override;
  bool NotifyIcon(DWORD message, const NOTIFYICONDATA& data) override;
  Point GetCursorPos() const override;
  int GetSystemMetrics(int index) const override;
  bool IsWindowThread() const override { return std::this_thread::get_id() == windowThread_; }
  // The terminal mode stands for no screen at all; the harness stands for
  // one that the test reads.
  bool ShowsWindows() const override { return !terminal_; }
  bool ShowsNotificationIcons() const override { return showsIcons_; }

  void SetPrintMessageBoxes(bool on, std::FILE* stream = stderr);
  // The harness shows its icons (a test reads them back), so true by
  // default; `quentor --headless` has no one to show them to.
  void SetShowsNotificationIcons(bool shows) { showsIcons_ = shows; }

  // Windows.
  std::vector<HeadlessWindow*> Windows() const;  // live, oldest first
  HeadlessWindow* Find(int templateId) const;    // the newest live one, or nullptr
  static HeadlessWindow* Of(HWND hwnd) { return dynamic_cast<HeadlessWindow*>(hwnd); }

  // The user's actions. Each posts what Windows would deliver and returns
  // false, posting nothing, when the user could not do it (no such control or
  // icon, window hidden, minimised or disabled by an open box, no close
  // button without a caption bar, point over a button).
  bool ClickButton(HWND hwnd, int controlId);
  bool DoubleClick(HWND hwnd, bool right, Point client = {1, 1});
  bool PressEscape(HWND hwnd);  // the cancel command
  bool PressEnter(HWND hwnd);   // the default button's command (IDOK without one)
  bool ClickCloseButton(HWND hwnd);
  bool ChooseSystemMenuItem(HWND hwnd, UINT command);
  // Posts the icon's callback message (wParam the icon id, lParam the mouse
  // message). With hwnd nullptr the first icon with that id is taken.
  bool SendTrayEvent(UINT iconId, UINT mouseMessage, HWND hwnd = nullptr);
  // A click: button down, then up.
  bool ClickTrayIcon(UINT iconId, bool right = false, HWND hwnd = nullptr);
  void SetCursorPos(Point p);

  // Pumping (window thread). ProcessPending delivers the messages queued so
  // far and those that the handlers queue meanwhile (not the ones other
  // threads keep posting, which could go on for ever), and returns how many. PumpUntil delivers
  // and waits until done() holds or the time-out passes; returns done().
  int ProcessPending();
  bool PumpUntil(const std::function<bool()>& done,
                 std::chrono::milliseconds timeout = std::chrono::seconds(30));
  // Called by every loop (modal, pumping) that finds the queue empty, before
  // it waits; a test's script for a modal loop that it cannot reach
  // otherwise. It returns true when it did something (the loop looks again).
  void SetIdleHook(std::function<bool()> hook);
  size_t PendingCount() const;
  // Every PostMessage to a live window (the last 4096) and totals by message.
  std::vector<PostedMessage> PostLog() const;
  size_t PostedCount(UINT msg) const;

  // Message boxes. The answers are taken in order, one per box; an answer may
  // be a function that runs while the box is open (on the window thread; it
  // may pump, even open more boxes) and returns the result. Without a queued
  // answer a box is answered IDOK. IDCANCEL for a box without a Cancel button
  // comes back as IDOK (its Escape and close button); 0 stands for a box that
  // could not be shown.
  using BoxAnswer = std::function<int(const MessageBoxRecord&)>;
  void QueueAnswer(int result);
  void QueueAnswer(BoxAnswer answer);
  std::vector<MessageBoxRecord> MessageBoxes() const;  // the last 4096, in opening order
  int OpenMessageBoxes() const;

  // Popup menus: choices in order, one per tracked menu; none queued or an id
  // that is not an item of the menu dismisses it (0).
  using MenuChoice = std::function<UINT(const PopupMenu&)>;
  void QueueMenuChoice(UINT id);
  void QueueMenuChoice(MenuChoice choice);
  std::vector<TrackedMenu> TrackedMenus() const;

  // Notification area: the icons now shown, in order of addition, and the
  // calls (the last 4096; NotifyCallCount counts all).
  std::vector<NotifyIconState> NotifyIcons() const;
  std::optional<NotifyIconState> FindNotifyIcon(UINT id, HWND hwnd = nullptr) const;
  std::vector<NotifyCall> NotifyHistory() const;
  size_t NotifyCallCount() const;

 private:
  friend class HeadlessWindow;
  struct Queued {
    HeadlessWindow* target;
    UINT msg;
    WPARAM wParam;
    LPARAM lParam;
    unsigned long long seq;
  };
  bool Enqueue(HeadlessWindow* target, UINT msg, WPARAM wParam, LPARAM lParam);
  void Forget(HeadlessWindow* window);
  // Takes the next message; waits (running the idle hook first) until one
  // comes, stop() holds, or the deadline passes. False without a message.
  bool Next(Queued& out, const std::function<bool()>& stop,
            std::optional<std::chrono::steady_clock::time_point> deadline);
  void Deliver(const Queued& m);
  HeadlessWindow* Live(HWND hwnd) const;  // nullptr when hwnd is not a live window
  // Live, visible, enabled and (unless minimisedToo) not minimised.
  HeadlessWindow* Usable(HWND hwnd, bool minimisedToo = false) const;
  bool PostUser(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

  const std::thread::id windowThread_;
  const DWORD windowTid_;
  mutable std::mutex mutex_;
  std::condition_variable posted_;
  std::deque<Queued> queue_;
  unsigned long long nextSeq_ = 0;
  unsigned long long lastOwnSeq_ = 0;  // of the last post by the window thread, plus 1
  std::vector<HeadlessWindow*> windows_;
  std::function<bool()> idleHook_;
  std::deque<PostedMessage> postLog_;
  std::map<UINT, size_t> postCounts_;
  bool print_;
  const bool terminal_;  // constructed for `quentor --headless`
  bool showsIcons_ = true;
  std::FILE* stream_;
  std::deque<BoxAnswer> answers_;
  std::deque<MessageBoxRecord> boxes_;
  size_t boxesDropped_ = 0;  // records dropped from the front of boxes_
  int openBoxes_ = 0;
  std::deque<MenuChoice> menuChoices_;
  std::deque<TrackedMenu> menus_;
  std::vector<NotifyIconState> icons_;
  std::deque<NotifyCall> notifyHistory_;
  size_t notifyCalls_ = 0;
  Point cursor_;
};

}  // namespace win
