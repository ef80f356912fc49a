// One window of the headless backend: the state a user would see, computed
// from the dialog template with the fixed headless metrics.
#include <algorithm>

#include "platform/window/headless/headless_backend.h"
#include "platform/system/translate.h"

namespace win {

namespace {
// MulDiv(value, num, den) for den > 0: rounded, halves away from zero.
int MulDiv(int value, int num, int den) {
  long long p = static_cast<long long>(value) * num;
  // Adding half the divisor before the truncating division does the rounding; both sides are
  // doubled so that an odd den loses no half. With p = 30 and den = 4 this is 64 / 8 = 8 for 7.5,
  // and p = -30 gives -8.
  long long q = p >= 0 ? (2 * p + den) / (2 * den) : -((-2 * p + den) / (2 * den));
  return static_cast<int>(q);
}
}  // namespace

int HeadlessDluToPixelsX(int dlu) { return MulDiv(dlu, HeadlessMetrics::kBaseUnitX, 4); }
int HeadlessDluToPixelsY(int dlu) { return MulDiv(dlu, HeadlessMetrics::kBaseUnitY, 8); }

int HeadlessFrameThickness(DWORD style) {
  // Tested before WS_BORDER because WS_CAPTION contains both bits: a captioned window gets the
  // dialog frame.
  if (style & (WS_DLGFRAME | DS_MODALFRAME)) return HeadlessMetrics::kDialogFrame;
  if (style & WS_BORDER) return HeadlessMetrics::kBorder;
  return 0;
}

int HeadlessCaptionHeight(DWORD style) {
  // WS_CAPTION is two bits, so the whole mask is compared; a window with only a border or only a
  // dialog frame has no caption.
  return (style & WS_CAPTION) == WS_CAPTION ? HeadlessMetrics::kCaption : 0;
}

HeadlessWindow::HeadlessWindow(HeadlessBackend& backend, DialogBase& owner,
                               const DialogTemplate& tmpl, HWND parent)
    : backend_(backend),
      owner_(owner),
      tmpl_(tmpl),
      title_(tmpl.caption ? Tr(tmpl.caption) : ""),
      style_(tmpl.style & ~WS_VISIBLE) {
  // The template places a window without parent on the screen, one with a
  // parent relative to the parent's client area; its size is the client's.
  int x = HeadlessDluToPixelsX(tmpl.x);
  int y = HeadlessDluToPixelsY(tmpl.y);
  // A null parent, or one that is not a HeadlessWindow, fails the cast and leaves x and y as
  // screen coordinates.
  if (auto* p = dynamic_cast<HeadlessWindow*>(parent)) {
    Rect pc = p->ClientRect();
    x += pc.left;
    y += pc.top;
  }
  int frame = HeadlessFrameThickness(style_);
  // Grows the client size by exactly what ClientRect() takes off again, so the two must change
  // together.
  rect_ = {x, y, x + HeadlessDluToPixelsX(tmpl.cx) + 2 * frame,
           y + HeadlessDluToPixelsY(tmpl.cy) + 2 * frame + HeadlessCaptionHeight(style_)};
  for (const ControlTemplate& c : tmpl.controls) {
    int cx = HeadlessDluToPixelsX(c.x);
    int cy = HeadlessDluToPixelsY(c.y);
    // Keeps a pointer into tmpl.controls, so the template must outlive the window. The rectangle
    // stays relative to the client area.
    controls_.push_back(Control{&c,
                                {cx, cy, cx + HeadlessDluToPixelsX(c.cx), cy + HeadlessDluToPixelsY(c.cy)},
                                c.text ? Tr(c.text) : ""});
  }
}

HeadlessWindow::~HeadlessWindow() { backend_.Forget(this); }

const HeadlessWindow::Control* HeadlessWindow::FindControl(int id) const {
  if (id == -1) return nullptr;  // the unnamed statics cannot be addressed
  // With duplicate ids the first control in template order wins, whereas SetItemText writes to all
  // of them.
  auto it = std::find_if(controls_.begin(), controls_.end(),
                         [id](const Control& c) { return c.tmpl->id == id; });
  return it == controls_.end() ? nullptr : &*it;
}

void HeadlessWindow::SetItemText(int controlId, const std::string& text) {
  if (controlId == -1) return;
  for (Control& c : controls_)
    if (c.tmpl->id == controlId) c.text = text;
}

std::string HeadlessWindow::GetItemText(int controlId) const {
  const Control* c = FindControl(controlId);
  // An unknown id and an empty control both give "".
  return c ? c->text : std::string();
}

void HeadlessWindow::SetTitle(const std::string& text) { title_ = text; }

Rect HeadlessWindow::ClientRect() const {
  int frame = HeadlessFrameThickness(style_);
  int caption = HeadlessCaptionHeight(style_);
  return {rect_.left + frame, rect_.top + frame + caption, rect_.right - frame,
          rect_.bottom - frame};
}

// Dispatches directly instead of queueing through Post, so callers update iconic_ and rect_ first
// and the handler sees the new state.
void HeadlessWindow::SendSize(UINT type) {
  Rect c = ClientRect();
  int w = type == SIZE_MINIMIZED ? 0 : std::max(0, c.Width());
  int h = type == SIZE_MINIMIZED ? 0 : std::max(0, c.Height());
  owner_.Dispatch(WM_SIZE, type, MAKELPARAM(w, h));
}

void HeadlessWindow::Show(int swCommand) {
  switch (swCommand) {
    case SW_HIDE:
      visible_ = false;
      break;
    case SW_SHOW:
      visible_ = true;
      break;
    case SW_SHOWNORMAL:
    case SW_RESTORE:
      visible_ = true;
      // WM_SIZE goes out only on a real change from minimised; restoring a normal window just
      // makes it visible.
      if (iconic_) {
        iconic_ = false;
        SendSize(SIZE_RESTORED);
      }
      break;
    case SW_MINIMIZE:
    case SW_SHOWMINIMIZED:
      visible_ = true;
      if (!iconic_) {
        iconic_ = true;
        SendSize(SIZE_MINIMIZED);
      }
      break;
    default:
      break;
  }
}

void HeadlessWindow::Move(const Rect& r, bool repaint) {
  ++moveCount_;
  // Must be computed before rect_ is overwritten.
  bool sized = r.Width() != rect_.Width() || r.Height() != rect_.Height();
  // A minimised window keeps its place; the move sets the restored rectangle.
  rect_ = r;
  if (repaint) ++invalidateCount_;
  // A resize while minimised sends nothing now; the later restore reports the new size from rect_.
  if (sized && !iconic_) SendSize(SIZE_RESTORED);
}

void HeadlessWindow::AppendSystemMenuItem(UINT id, const std::string& text) {
  MenuItem item;
  item.id = id;
  // Id 0 marks a separator, whose text is dropped.
  item.separator = id == 0;
  item.text = item.separator ? std::string() : text;
  systemMenu_.push_back(std::move(item));
}

void HeadlessWindow::SetIcon(HICON bigIcon) { iconResource_ = bigIcon ? bigIcon->resource : 0; }

bool HeadlessWindow::SetForeground() {
  ++foregroundCount_;
  return true;
}

bool HeadlessWindow::Post(UINT msg, WPARAM wParam, LPARAM lParam) {
  return backend_.Enqueue(this, msg, wParam, lParam);
}

int HeadlessWindow::RunModal() {
  ++loops_;
  // The flag is tested first, so an EndModal before the loop returns at once without delivering
  // anything. Next also gets the test, and when it yields no message the loop simply checks again.
  while (!endRequested_) {
    HeadlessBackend::Queued m;
    if (backend_.Next(m, [this] { return endRequested_; }, std::nullopt)) backend_.Deliver(m);
  }
  --loops_;
  // Cleared so that the next RunModal, or an outer one on this window, keeps running.
  endRequested_ = false;
  return endResult_;
}

void HeadlessWindow::EndModal(int result) {
  // Only records the request: the loop ends once the current Deliver returns, and a later call
  // before that replaces the result.
  endRequested_ = true;
  endResult_ = result;
}

}  // namespace win
