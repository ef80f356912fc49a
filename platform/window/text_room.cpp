#include "platform/window/text_room.h"

#include <algorithm>
#include <numeric>

namespace win {
namespace {

struct Strip {
  int at;     // template pixels: the right edge of the control that needs it
  int width;  // inserted pixels
};

// An edge after the strips: a left edge at or right of a strip moves by it,
// and so does a right edge at or right of it (the control it belongs to
// spans the strip, or is the control that needed it).
int Moved(int edge, const std::vector<Strip>& strips) {
  int moved = edge;
  for (const Strip& s : strips) {
    if (s.at <= edge) moved += s.width;
  }
  return moved;
}

}  // namespace

TextRoom MakeTextRoom(const std::vector<TextRoomItem>& items, int clientWidth) {
  // From left to right, so that a strip put in for one control counts for
  // every control to its right that spans it (two labels of one column, one
  // a little longer, need one strip, not two).
  std::vector<std::size_t> order(items.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return items[a].box.right < items[b].box.right; });
  std::vector<Strip> strips;
  for (std::size_t i : order) {
    const Rect& r = items[i].box;
    if (items[i].need <= 0 || r.right > clientWidth) continue;
    const int width = Moved(r.right, strips) - Moved(r.left, strips);
    if (items[i].need > width) strips.push_back({r.right, items[i].need - width});
  }
  TextRoom room;
  for (const TextRoomItem& item : items) {
    const Rect& r = item.box;
    room.boxes.push_back({Moved(r.left, strips), r.top, Moved(r.right, strips), r.bottom});
  }
  for (const Strip& s : strips) room.extraWidth += s.width;
  return room;
}

}  // namespace win
