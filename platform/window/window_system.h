// Interface of the platform layer: code above the layer may include this header.
// The window system: our stand-in for the parts of MFC and Win32 windowing
// that the monitor uses. Two backends implement it: Qt 6 Widgets
// (platform/window/qt/) and headless (platform/window/headless/), which is also the
// test harness. Code above the platform layer sees only this header.
//
// Threading contract
//  - One thread, the window thread, creates the windows and runs every handler.
//  - PostMessage, NotifyIcon and MessageBox may be called from any thread.
//    A MessageBox from another thread is shown by the window thread (as a
//    nested loop there) while the calling thread blocks until it closes.
//  - Every other operation is for the window thread only.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/window/resources.h"
#include "platform/win_types.h"

namespace win {

class DialogBase;
class Window;
using HWND = Window*;

// NOTIFYICONDATAA in its first form.
struct NOTIFYICONDATA {
  DWORD cbSize = 0;
  HWND hWnd = nullptr;
  UINT uID = 0;
  UINT uFlags = 0;
  UINT uCallbackMessage = 0;
  HICON hIcon = nullptr;
  char szTip[64] = {};
};

// A loaded popup menu (LoadMenu + GetSubMenu(0)); check marks are set on it
// before it is tracked.
struct MenuItem {
  UINT id = 0;  // 0 for a separator
  std::string text;
  bool separator = false;
  bool checked = false;
};
struct PopupMenu {
  int resource = 0;
  std::vector<MenuItem> items;
};
using HMENU = PopupMenu*;

// The backend's object behind one top-level window.
class Window {
 public:
  virtual ~Window() = default;

  // Control texts by id (value fields, labels).
  virtual void SetItemText(int controlId, const std::string& text) = 0;
  virtual std::string GetItemText(int controlId) const = 0;

  virtual void SetTitle(const std::string& text) = 0;
  virtual std::string GetTitle() const = 0;

  virtual void Show(int swCommand) = 0;  // SW_* commands
  virtual bool IsVisible() const = 0;
  virtual bool IsIconic() const = 0;

  // Whole window, frame and caption included, in screen pixels.
  virtual Rect GetWindowRect() const = 0;
  // The restored rectangle (equal to GetWindowRect while not minimised).
  virtual Rect GetNormalRect() const = 0;
  virtual void Move(const Rect& r, bool repaint) = 0;

  // WS_* bits; a caption bar shows exactly while (style & WS_CAPTION) == WS_CAPTION.
  virtual DWORD GetStyle() const = 0;
  virtual void SetStyle(DWORD style) = 0;

  virtual void SetTopMost(bool topMost) = 0;  // SWP_NOMOVE | SWP_NOSIZE semantics
  virtual bool IsTopMost() const = 0;

  // Extra system-menu item; id 0 appends a separator.
  virtual void AppendSystemMenuItem(UINT id, const std::string& text) = 0;
  virtual bool HasSystemMenu() const = 0;

  virtual void SetIcon(HICON bigIcon) = 0;
  virtual bool SetForeground() = 0;
  virtual void SetFocus() = 0;
  virtual void Invalidate() = 0;

  // Queue a message for the window thread; safe from any thread. False when
  // the window is gone.
  virtual bool Post(UINT msg, WPARAM wParam, LPARAM lParam) = 0;

  // Runs the window's message loop until EndModal; returns its result.
  virtual int RunModal() = 0;
  virtual void EndModal(int result) = 0;
};

// A window system implementation. Exactly one is installed per process.
class Backend {
 public:
  virtual ~Backend() = default;
  virtual const char* Name() const = 0;  // "qt" or "headless"

  // Creates the (hidden) window and its controls for a dialog template.
  virtual std::unique_ptr<Window> CreateDialogWindow(DialogBase& owner,
                                                     const DialogTemplate& tmpl,
                                                     HWND parent) = 0;

  // Shows a message box on the window thread and returns IDOK, IDCANCEL, or 0
  // when it cannot be shown. Called by MessageBox() below, which takes care of
  // calls from other threads.
  virtual int ShowMessageBox(HWND owner, const std::string& text,
                             const std::string& title, UINT type) = 0;

  // Tracks a popup menu at a screen point; returns the chosen command id, or 0
  // when the menu was dismissed. Window thread only.
  virtual UINT TrackPopup(const PopupMenu& menu, UINT flags, Point at, HWND owner) = 0;

  // Shell_NotifyIconA. Safe from any thread.
  virtual bool NotifyIcon(DWORD message, const NOTIFYICONDATA& data) = 0;

  virtual Point GetCursorPos() const = 0;
  virtual int GetSystemMetrics(int index) const = 0;

  // True on the thread that runs the windows.
  virtual bool IsWindowThread() const = 0;

  // False when no window of this backend is on any screen (quentor
  // --headless): its rectangles come from stand-in metrics, not from a
  // place the user has seen.
  virtual bool ShowsWindows() const { return true; }

  // False when no one sees the notification-area icons (a terminal without
  // a display): a program may then leave out the work of animating them.
  virtual bool ShowsNotificationIcons() const { return true; }
};

// The installed backend. SetBackend replaces it (tests install a fresh
// headless backend per test); the window thread is the caller of SetBackend.
void SetBackend(std::unique_ptr<Backend> backend);
Backend& GetBackend();

// Win32-style free functions over the installed backend.
bool PostMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);  // any thread
// Any thread; from a worker thread the box is shown by the window thread and
// the call blocks until it closes (it returns 0 at once if the calling
// Thread is asked to stop meanwhile, see platform/sync/thread.h).
int MessageBox(HWND owner, const std::string& text, const std::string& title, UINT type);
bool Shell_NotifyIcon(DWORD message, const NOTIFYICONDATA& data);  // any thread
// The tip of a notification record as text: up to the terminator, at most 63
// bytes, without a UTF-8 sequence cut at the end (for the backends).
std::string NotifyTipText(const NOTIFYICONDATA& data);
// SendMessage: dispatches at once on the window thread; from another thread
// the message is handled by the window thread while the caller blocks. 0 when
// hwnd is not a live window, or at once when the calling Thread is asked to
// stop meanwhile.
LRESULT SendMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
HMENU LoadPopupMenu(HINSTANCE module, int resource);  // nullptr when absent
UINT CheckMenuItem(HMENU menu, UINT id, UINT flags);  // MF_CHECKED / MF_UNCHECKED
// TrackPopupMenu without TPM_RETURNCMD: the chosen item is posted to owner as
// WM_COMMAND. Returns nonzero when an item was chosen.
bool TrackPopupMenu(HMENU menu, UINT flags, int x, int y, HWND owner);
void DestroyMenu(HMENU menu);
Point GetCursorPos();
int GetSystemMetrics(int index);

// The dialog class (CDialog). A program derives from it and overrides the
// handlers it needs; the defaults do what the framework's default handling does.
class DialogBase {
 public:
  DialogBase(HINSTANCE module, int templateId, DialogBase* parent = nullptr);
  virtual ~DialogBase();
  DialogBase(const DialogBase&) = delete;
  DialogBase& operator=(const DialogBase&) = delete;

  // Creates the window (WM_CREATE, then the controls and WM_INITDIALOG, then
  // shows it when the template has WS_VISIBLE; a modal dialog that is still
  // hidden is shown as its loop starts), runs the modal loop until
  // EndDialog, destroys the window (WM_DESTROY) and returns the result; -1
  // when the creation failed (OnCreate returned -1).
  int DoModal();
  // The same in steps, for tests that drive the headless backend themselves:
  // Create() is DoModal without the loop (false when OnCreate refused),
  // DestroyWindow() the end of it.
  bool Create();
  void DestroyWindow();
  void EndDialog(int result);

  HWND GetSafeHwnd() const { return window_.get(); }
  HINSTANCE Module() const { return module_; }

  // Dispatches one message to the handlers below. Backends call it on the
  // window thread for every message and event.
  LRESULT Dispatch(UINT msg, WPARAM wParam, LPARAM lParam);

 protected:
  // Handlers (message map). Return values as in MFC.
  virtual int OnCreate();                // 0 to go on, -1 to fail the creation
  virtual bool OnInitDialog();           // true: focus to the first tab stop
  virtual void OnDestroy();
  virtual bool OnCommand(WPARAM wParam, LPARAM lParam);  // routes to OnCmdMsg
  // Command routing of the message map: true when handled. The default handles
  // IDOK (OnOK) and IDCANCEL (OnCancel).
  virtual bool OnCmdMsg(UINT id, UINT code);
  virtual void OnOK();                   // EndDialog(IDOK)
  virtual void OnCancel();               // EndDialog(IDCANCEL)
  virtual void OnSysCommand(UINT command, LPARAM lParam);  // default: move, minimise, restore, close
  virtual void OnSize(UINT type, int cx, int cy);
  virtual void OnPaint();
  virtual HICON OnQueryDragIcon();
  virtual void OnLButtonDblClk(UINT flags, Point at);
  virtual void OnRButtonDblClk(UINT flags, Point at);
  virtual void OnClose();                // default: OnCancel
  // Private and other messages; set handled to true when consumed.
  virtual LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam, bool& handled);

  // Default processing of the framework (what MFC's Default() does).
  LRESULT Default(UINT msg, WPARAM wParam, LPARAM lParam);

 public:
  // CWnd-style operations on the window (window thread unless noted).
  void SetDlgItemText(int id, const std::string& text);
  std::string GetDlgItemText(int id) const;
  void SetWindowText(const std::string& text);
  std::string GetWindowText() const;
  void ShowWindow(int swCommand);
  bool IsIconic() const;
  bool IsWindowVisible() const;
  Rect GetWindowRect() const;
  Rect GetNormalRect() const;
  void MoveWindow(const Rect& r, bool repaint = true);
  DWORD GetStyle() const;
  void ModifyStyle(DWORD remove, DWORD add);
  void SetTopMost(bool topMost);
  bool PostMessage(UINT msg, WPARAM wParam = 0, LPARAM lParam = 0);  // any thread
  int MessageBox(const std::string& text, const std::string& title, UINT type);  // any thread

 private:
  HINSTANCE module_;
  int templateId_;
  DialogBase* parent_;
  std::unique_ptr<Window> window_;
  bool inModal_ = false;
  int result_ = 0;
};

// The application class (CWinApp): one per process, reached with AfxGetApp().
// It names the private profile file that the profile functions use.
class PrivateProfile;  // platform/profile/profile.h

class AppBase {
 public:
  AppBase();
  virtual ~AppBase();
  virtual bool InitInstance() { return false; }

  // The private profile that all profile reads and writes of the program go
  // through (GetProfileString & co. of CWinApp work on it).
  void SetProfile(PrivateProfile* profile) { profile_ = profile; }
  PrivateProfile& Profile() const { return *profile_; }

  DialogBase* m_pMainWnd = nullptr;

 private:
  PrivateProfile* profile_ = nullptr;
};
AppBase* AfxGetApp();
// The application's main window, or nullptr (any thread).
HWND AfxGetMainWnd();

}  // namespace win
