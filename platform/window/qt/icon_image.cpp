/*
 * Copies icon pixels into a QImage and, as a separate step, makes a QIcon from one; a null image
 * gives an empty icon.
 */
#include "platform/window/qt/icon_image.h"

#include <QPixmap>

#include <cstring>

namespace win::qt {

QImage ImageOf(const Icon& icon) {
  // The exact pixel count keeps the row copies below from reading past the end of argb.
  if (icon.width <= 0 || icon.height <= 0 ||
      icon.argb.size() != static_cast<std::size_t>(icon.width) * static_cast<std::size_t>(icon.height)) {
    return QImage();
  }
  QImage image(icon.width, icon.height, QImage::Format_ARGB32);
  for (int y = 0; y < icon.height; ++y) {
    std::memcpy(image.scanLine(y), icon.argb.data() + static_cast<std::size_t>(y) * icon.width,
                static_cast<std::size_t>(icon.width) * sizeof(std::uint32_t));
  }
  return image;
}

QIcon QIconOf(const QImage& image) {
  if (image.isNull()) return QIcon();
  return QIcon(QPixmap::fromImage(image));
}

}  // namespace win::qt
