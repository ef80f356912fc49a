// DialogBase: creation, the modal loop and the message map with the
// framework's default handling (what CDialog and DefDlgProc do).
#include <utility>

#include "platform/window/window_registry.h"
#include "platform/window/window_system.h"

namespace win {

namespace {
// Coordinates travel as 16-bit halves, and the cast to short brings the sign back: x = -5 is
// packed as 0xFFFB, which the mask alone would read as 65531.
int SignedLow(LPARAM v) { return static_cast<short>(v & 0xFFFF); }
int SignedHigh(LPARAM v) { return static_cast<short>((v >> 16) & 0xFFFF); }
}  // namespace

DialogBase::DialogBase(HINSTANCE module, int templateId, DialogBase* parent)
    : module_(module), templateId_(templateId), parent_(parent) {}

DialogBase::~DialogBase() {
  // Handlers of a derived class are gone by now; only the base's run here.
  DestroyWindow();
}

// A second call on a live window returns true without sending WM_CREATE again. The result is false
// when there is no module or template, when the backend makes no window, or when OnCreate returns
// -1.
bool DialogBase::Create() {
  if (window_) return true;
  const DialogTemplate* tmpl = module_ ? module_->FindDialog(templateId_) : nullptr;
  if (!tmpl) return false;
  HWND parent = parent_ ? parent_->GetSafeHwnd() : nullptr;
  window_ = GetBackend().CreateDialogWindow(*this, *tmpl, parent);
  if (!window_) return false;
  // Registered before WM_CREATE, because PostMessage and MessageBox find the window through the
  // registry and OnCreate may already call them.
  detail::RegisterDialog(this, window_.get());
  if (Dispatch(WM_CREATE, 0, 0) == -1) {
    // A refused creation destroys the half-made window, WM_DESTROY included.
    Dispatch(WM_DESTROY, 0, 0);
    // The registry entry goes before the window is freed, so that a look-up from another thread
    // does not get a dead pointer.
    detail::UnregisterDialog(this);
    window_.reset();
    return false;
  }
  // The result is not used: a false from OnInitDialog does not stop the creation.
  Dispatch(WM_INITDIALOG, 0, 0);
  if (tmpl->style & WS_VISIBLE) ShowWindow(SW_SHOW);
  return true;
}

// Returns -1 when no window could be created, otherwise what RunModal returns. inModal_ is set
// before Create so that a DestroyWindow call inside OnInitDialog only ends the loop and does not
// free the window used below.
int DialogBase::DoModal() {
  result_ = 0;
  inModal_ = true;
  if (!Create()) {
    inModal_ = false;
    return -1;
  }
  // A modal dialog is shown even when its template lacks WS_VISIBLE (MFC
  // shows it when its loop first goes idle).
  if (!window_->IsVisible()) ShowWindow(SW_SHOWNORMAL);
  int result = window_->RunModal();
  // Cleared first: with the flag still set, DestroyWindow would only call EndDialog again and
  // leave the window alive.
  inModal_ = false;
  DestroyWindow();
  return result;
}

void DialogBase::DestroyWindow() {
  if (!window_) return;
  // result_ keeps the last value given to EndDialog, so EndDialog(IDOK) followed by
  // DestroyWindow() still ends with 1. Before any EndDialog it is the 0 set by DoModal.
  if (inModal_) {
    // The loop runs on this window: end it, and DoModal destroys the window.
    EndDialog(result_);
    return;
  }
  // WM_DESTROY is sent while the window still exists and is registered, so OnDestroy can still
  // read its controls.
  window_->Show(SW_HIDE);
  Dispatch(WM_DESTROY, 0, 0);
  detail::UnregisterDialog(this);
  window_.reset();
}

// Stores the result and ends the loop, but does not free window_; that is left to DestroyWindow,
// which DoModal calls once the loop has returned.
void DialogBase::EndDialog(int result) {
  result_ = result;
  if (window_) window_->EndModal(result);
}

// Create and DestroyWindow call this directly, and the backend calls it for queued messages. Each
// case unpacks the parameters for one handler. Base handlers such as OnClose go on to Default, so
// an override keeps the default behaviour only if it calls the base.
LRESULT DialogBase::Dispatch(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case detail::WM_PLATFORM_INVOKE:
      detail::RunPostedTask(lParam);
      return 0;
    case WM_CREATE:
      return OnCreate();
    case WM_INITDIALOG:
      return OnInitDialog() ? 1 : 0;
    case WM_DESTROY:
      OnDestroy();
      return 0;
    case WM_COMMAND:
      return OnCommand(wParam, lParam) ? 0 : 1;
    case WM_SYSCOMMAND:
      OnSysCommand(static_cast<UINT>(wParam), lParam);
      return 0;
    case WM_SIZE:
      OnSize(static_cast<UINT>(wParam), SignedLow(lParam), SignedHigh(lParam));
      return 0;
    case WM_PAINT:
      OnPaint();
      return 0;
    case WM_QUERYDRAGICON:
      return reinterpret_cast<LRESULT>(OnQueryDragIcon());
    case WM_LBUTTONDBLCLK:
      OnLButtonDblClk(static_cast<UINT>(wParam), Point{SignedLow(lParam), SignedHigh(lParam)});
      return 0;
    case WM_RBUTTONDBLCLK:
      OnRButtonDblClk(static_cast<UINT>(wParam), Point{SignedLow(lParam), SignedHigh(lParam)});
      return 0;
    case WM_CLOSE:
      OnClose();
      return 0;
    default: {
      // A message without a case of its own goes to OnMessage first. Its result counts only if it
      // sets handled; otherwise r is dropped and Default answers.
      bool handled = false;
      LRESULT r = OnMessage(msg, wParam, lParam, handled);
      return handled ? r : Default(msg, wParam, lParam);
    }
  }
}

LRESULT DialogBase::Default(UINT msg, WPARAM wParam, LPARAM lParam) {
  (void)lParam;
  switch (msg) {
    case WM_CREATE:
      return 0;
    case WM_INITDIALOG:
      return 1;
    // For example, a command of 0xF063 is masked to 0xF060 and so matches SC_CLOSE.
    case WM_SYSCOMMAND:
      // The low four bits belong to the system.
      switch (static_cast<UINT>(wParam) & 0xFFF0u) {
        case SC_MINIMIZE:
          ShowWindow(SW_MINIMIZE);
          break;
        case SC_RESTORE:
          ShowWindow(SW_RESTORE);
          break;
        case SC_CLOSE:
          // Sent through Dispatch so that an overridden OnClose runs. Without overrides the path
          // is OnClose, Default, OnCommand, OnCmdMsg, OnCancel and EndDialog(IDCANCEL).
          Dispatch(WM_CLOSE, 0, 0);
          break;
        default:  // SC_MOVE, SC_SIZE: interactive tracking, left to the backend's frame
          break;
      }
      return 0;
    case WM_CLOSE:
      // DefDlgProc turns a close into the cancel command.
      OnCommand(MAKEWPARAM(static_cast<unsigned>(IDCANCEL), BN_CLICKED), 0);
      return 0;
    default:
      return 0;
  }
}

int DialogBase::OnCreate() { return static_cast<int>(Default(WM_CREATE, 0, 0)); }
bool DialogBase::OnInitDialog() { return Default(WM_INITDIALOG, 0, 0) != 0; }
void DialogBase::OnDestroy() {}

bool DialogBase::OnCommand(WPARAM wParam, LPARAM) { return OnCmdMsg(LOWORD(wParam), HIWORD(wParam)); }

// False means that the id was not handled here; Dispatch turns that into a result of 1, and a
// handled command into 0.
bool DialogBase::OnCmdMsg(UINT id, UINT code) {
  (void)code;
  if (id == static_cast<UINT>(IDOK)) {
    OnOK();
    return true;
  }
  if (id == static_cast<UINT>(IDCANCEL)) {
    OnCancel();
    return true;
  }
  return false;
}

void DialogBase::OnOK() { EndDialog(IDOK); }
void DialogBase::OnCancel() { EndDialog(IDCANCEL); }

void DialogBase::OnSysCommand(UINT command, LPARAM lParam) { Default(WM_SYSCOMMAND, command, lParam); }
void DialogBase::OnSize(UINT, int, int) {}
void DialogBase::OnPaint() {}
HICON DialogBase::OnQueryDragIcon() { return nullptr; }
void DialogBase::OnLButtonDblClk(UINT, Point) {}
void DialogBase::OnRButtonDblClk(UINT, Point) {}
void DialogBase::OnClose() { Default(WM_CLOSE, 0, 0); }

LRESULT DialogBase::OnMessage(UINT, WPARAM, LPARAM, bool& handled) {
  handled = false;
  return 0;
}

// Without a window the setters from here on do nothing and the getters return an empty value. Text
// set before Create is therefore lost, not kept for later.
void DialogBase::SetDlgItemText(int id, const std::string& text) {
  if (window_) window_->SetItemText(id, text);
}
std::string DialogBase::GetDlgItemText(int id) const {
  return window_ ? window_->GetItemText(id) : std::string();
}
void DialogBase::SetWindowText(const std::string& text) {
  if (window_) window_->SetTitle(text);
}
std::string DialogBase::GetWindowText() const { return window_ ? window_->GetTitle() : std::string(); }
void DialogBase::ShowWindow(int swCommand) {
  if (window_) window_->Show(swCommand);
}
bool DialogBase::IsIconic() const { return window_ && window_->IsIconic(); }
bool DialogBase::IsWindowVisible() const { return window_ && window_->IsVisible(); }
Rect DialogBase::GetWindowRect() const { return window_ ? window_->GetWindowRect() : Rect{}; }
Rect DialogBase::GetNormalRect() const { return window_ ? window_->GetNormalRect() : Rect{}; }
void DialogBase::MoveWindow(const Rect& r, bool repaint) {
  if (window_) window_->Move(r, repaint);
}
DWORD DialogBase::GetStyle() const { return window_ ? window_->GetStyle() : 0; }
void DialogBase::ModifyStyle(DWORD remove, DWORD add) {
  // Bits are removed before others are added, so a bit in both arguments ends up set: removing
  // WS_CAPTION and adding WS_BORDER turns 0x00C00000 into 0x00800000.
  if (window_) window_->SetStyle((window_->GetStyle() & ~remove) | add);
}
void DialogBase::SetTopMost(bool topMost) {
  if (window_) window_->SetTopMost(topMost);
}

bool DialogBase::PostMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  // Through the registry, not window_: another thread may call this while the
  // window thread creates or destroys the window.
  return win::PostMessage(detail::WindowOf(this), msg, wParam, lParam);
}

int DialogBase::MessageBox(const std::string& text, const std::string& title, UINT type) {
  return win::MessageBox(detail::WindowOf(this), text, title, type);
}

}  // namespace win
