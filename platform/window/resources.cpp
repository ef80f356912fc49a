// Look-ups in a program's resource tables and loading of its icon pictures.
#include "platform/window/resources.h"

#include <algorithm>

namespace win {

namespace {
template <class T>
const T* FindById(std::span<const T> table, int id) {
  auto it = std::find_if(table.begin(), table.end(), [id](const T& e) { return e.id == id; });
  return it == table.end() ? nullptr : &*it;
}

// Nearest-neighbour scaling: the pictures are drawn pixel by pixel for 16 x 16,
// and a smoothed copy would only blur them.
void Scale(Icon& icon, int cx, int cy) {
  std::vector<std::uint32_t> out(static_cast<size_t>(cx) * static_cast<size_t>(cy));
  for (int y = 0; y < cy; ++y) {
    int sy = y * icon.height / cy;
    for (int x = 0; x < cx; ++x) {
      int sx = x * icon.width / cx;
      out[static_cast<size_t>(y) * static_cast<size_t>(cx) + static_cast<size_t>(x)] =
          icon.argb[static_cast<size_t>(sy) * static_cast<size_t>(icon.width) +
                    static_cast<size_t>(sx)];
    }
  }
  icon.argb = std::move(out);
  icon.width = cx;
  icon.height = cy;
}
}  // namespace

const DialogTemplate* ResourceModule::FindDialog(int id) const { return FindById(dialogs, id); }

const char* ResourceModule::FindString(int id) const {
  const StringResource* s = FindById(strings, id);
  return s ? s->text : nullptr;
}

const MenuTemplate* ResourceModule::FindMenu(int id) const { return FindById(menus, id); }

const IconPicture* ResourceModule::FindIcon(int id) const { return FindById(icons, id); }

HICON LoadIconImage(HINSTANCE module, int resource, int cx, int cy) {
  if (!module || cx < 0 || cy < 0 || cx > 1024 || cy > 1024) return nullptr;
  const IconPicture* picture = module->FindIcon(resource);
  if (!picture) return nullptr;
  auto* icon = new Icon();
  if (!DecodeXpm(*picture, *icon)) {
    delete icon;
    return nullptr;
  }
  icon->resource = resource;
  // 0 for either size takes the picture's own, as LR_DEFAULTSIZE would.
  int w = cx ? cx : icon->width;
  int h = cy ? cy : icon->height;
  if (w != icon->width || h != icon->height) Scale(*icon, w, h);
  return icon;
}

bool DestroyIcon(HICON icon) {
  if (!icon) return false;
  delete icon;
  return true;
}

}  // namespace win
