/*
 * Paints the widget into memory first, as SVG or, for any other ending, as PNG, and only then
 * opens the file, so a failed encoding leaves the path untouched.
 */
#include "graph/qt/render_file.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QImage>
#include <QPainter>
#include <QSaveFile>
#include <QSvgGenerator>

#include <cerrno>
#include <cstring>

#include "platform/system/translate.h"

namespace graph {

bool RenderToFile(QWidget& widget, const QString& path, QSize size, QString& problem) {
  QByteArray bytes;
  if (path.endsWith(QStringLiteral(".svg"), Qt::CaseInsensitive)) {
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QSvgGenerator svg;
    svg.setOutputDevice(&buffer);
    svg.setSize(size);
    svg.setViewBox(QRect(QPoint(0, 0), size));
    svg.setTitle(widget.windowTitle());
    QPainter painter(&svg);
    widget.render(&painter);
    // The generator writes its document out when painting ends, so bytes is complete only after
    // this.
    painter.end();
  } else {
    QImage image(size, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    widget.render(&painter);
    painter.end();
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG")) {
      problem = QString::fromUtf8(win::Tr("PNG encoding failed"));
      return false;
    }
  }
  // The C library's reason, in the user's language (Qt's own texts are
  // English only here).
  QSaveFile file(path);
  // Cleared so that an older error is not reported; if still 0 after a failure, the general text
  // is used.
  errno = 0;
  // A short write skips commit, and QSaveFile then drops what was written.
  if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
    const int error = errno;
    problem = error != 0 ? QString::fromLocal8Bit(std::strerror(error))
                         : QString::fromUtf8(win::Tr("the file could not be written"));
    return false;
  }
  return true;
}

}  // namespace graph
