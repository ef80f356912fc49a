// The window's charts as a picture file, PNG or SVG by the name's ending,
// rendered without a display (Qt's offscreen platform) for a report or a web
// page. The file is written whole or not at all (QSaveFile).
#pragma once

#include <QSize>
#include <QString>
#include <QWidget>

namespace graph {

// Lays the widget out at size and renders it to path; false with the reason
// in problem when the file cannot be written.
bool RenderToFile(QWidget& widget, const QString& path, QSize size, QString& problem);

}  // namespace graph
