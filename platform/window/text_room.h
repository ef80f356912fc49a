// Interface of the platform layer: code above the layer may include this header.
// Room for texts wider than their controls: a dialog template is laid out for
// the texts and the font it was written with; another language or another
// font may need more width. The dialog grows from the template, never
// shrinks: where a control's text needs more than the control's width, a
// strip of the missing width is put in at the control's right edge, so that
// the control and everything spanning that edge (its group box, the window)
// grow, everything beginning at or right of it moves right, and what lies
// wholly left of it stays. A layout whose texts all fit is returned as it is.
#pragma once

#include <vector>

#include "platform/win_types.h"

namespace win {

struct TextRoomItem {
  Rect box;      // the control, client pixels
  int need = 0;  // the width its text needs, pixels; 0 for none
};

struct TextRoom {
  std::vector<Rect> boxes;  // the controls after the insertion, in the given order
  int extraWidth = 0;       // the width inserted in all: the client grows by it
};

// clientWidth: the template's client width; a strip lies within it or at its
// right edge.
TextRoom MakeTextRoom(const std::vector<TextRoomItem>& items, int clientWidth);

}  // namespace win
