// Internal to platform/window/qt/: not for code outside this subsystem.
// The X11 side of window frames: the decoration hints we give the window
// manager, the frame widths it reports, and the start-up measurement.
// Every function does nothing (or reports nothing) when Qt does not run on
// X11 (for example on the offscreen platform).
#pragma once

#include <QAbstractNativeEventFilter>
#include <QWindow>

#include <cstdint>
#include <functional>
#include <optional>

#include "platform/window/qt/frame_metrics.h"

namespace win::qt {

bool OnX11();

// Measures the titled frame of this window manager on a window that is never
// mapped, over a connection of its own. Nothing when the window manager does
// not answer _NET_REQUEST_FRAME_EXTENTS.
std::optional<FrameMargins> ProbeTitledFrame();

// Sets _MOTIF_WM_HINTS on the window: the decoration and, with the caption,
// its system-menu and minimise buttons. A dialog frame is never resizable by
// the user. Returns the X request sequence number of the change.
std::uint32_t SetDecoration(QWindow* window, Decoration kind, bool systemMenu, bool minimizeBox);

// Asks for the client area at a screen position even when Qt believes it is
// there already: after a change of decoration the window manager moves the
// client as it re-frames it, and only a request queued behind the change
// puts it back.
void RequestClientPosition(QWindow* window, int x, int y);

// Top-most (_NET_WM_STATE_ABOVE). A window that the window manager manages
// (shown, minimised included) is asked through the root window, as EWMH
// wants; a withdrawn one carries the state in its property into the next
// map, where Qt keeps what it finds.
void SetAbove(QWindow* window, bool above, bool managed);

// The state a withdrawn window asks for at its next map (WM_HINTS
// initial_state): iconic or normal. Qt sets it when the program minimises
// the window but leaves it when the window manager restores it, so a window
// hidden after a restore from the task bar would come back minimised.
void SetInitialState(QWindow* window, bool iconic);

// Asks the window manager to activate the window (_NET_ACTIVE_WINDOW, as a
// normal application). Qt itself sets the input focus directly, without the
// window manager, when the window owns the one that has the focus; the
// window manager then decides again when that one closes. False when not on
// an EWMH window manager under X11.
bool RequestActivation(QWindow* window);

// _NET_FRAME_EXTENTS of a window, when the window manager has set it.
std::optional<FrameMargins> ReadFrameExtents(QWindow* window);

// WM_STATE as the window manager set it: 1 normal, 3 iconic, 0 withdrawn
// (or none).
int ReadWmState(QWindow* window);

// Reports changes of _NET_FRAME_EXTENTS on any window of the process with
// the full sequence number of the event, and changes of WM_STATE.
class FrameExtentsWatch final : public QAbstractNativeEventFilter {
 public:
  using Callback = std::function<void(std::uint32_t window, std::uint32_t sequence)>;
  using StateCallback = std::function<void(std::uint32_t window)>;
  FrameExtentsWatch(Callback callback, StateCallback stateCallback);
  ~FrameExtentsWatch() override;
  bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

 private:
  Callback callback_;
  StateCallback stateCallback_;
  std::uint32_t extentsAtom_ = 0;
  std::uint32_t wmStateAtom_ = 0;
};

}  // namespace win::qt
