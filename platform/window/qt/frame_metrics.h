// Internal to platform/window/qt/: not for code outside this subsystem.
// What the window manager puts around a window: the frame widths for each
// kind of decoration, which make the window rectangle (frame included, as
// GetWindowRect reports it) out of the client area that X11 positions.
//
// X11 gives a window its frame only once the window manager has taken it, so
// the widths are first predicted and then learned: at start-up one titled
// window is measured without showing it (_NET_REQUEST_FRAME_EXTENTS); the
// border-only frame is assumed to be the titled one without its caption bar
// (top as wide as the bottom); every _NET_FRAME_EXTENTS that the window
// manager later sets on a mapped window of ours replaces the prediction for
// its kind. The caption height (SM_CYCAPTION) is the difference of the two
// top widths, which is what keeps the client area in place when ApplyStyle
// moves the top edge by it.
#pragma once

namespace win::qt {

enum class Decoration {
  Titled,    // caption bar and border (WS_CAPTION)
  Bordered,  // border only (WS_DLGFRAME or WS_BORDER without the caption)
  None,      // no frame at all
};

struct FrameMargins {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
  bool operator==(const FrameMargins&) const = default;
};

class FrameMetrics {
 public:
  // Starts from a measured titled frame (all zero when nothing is known, for
  // example without a window manager).
  void SetTitledPrediction(const FrameMargins& titled);

  FrameMargins Margins(Decoration kind) const;
  int CaptionHeight() const;

  // A frame the window manager really drew; true when it changed the table.
  bool Learn(Decoration kind, const FrameMargins& margins);

 private:
  FrameMargins titled_;
  FrameMargins bordered_;
  bool borderedLearned_ = false;
};

}  // namespace win::qt
