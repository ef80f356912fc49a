// One chart of quengraph: the series of one group (temperatures, fans or
// voltages) over the shared time axis, the profile's thresholds as dashed
// lines, and the bands of warnings, pauses and silence painted over the
// plot. The pointer's moment, wheel zoom and drag pan are reported to the
// window, which keeps one span for all three charts.
#pragma once

#include <QChartView>
#include <QDateTimeAxis>
#include <QLineSeries>
#include <QValueAxis>

#include <vector>

#include "graph/series.h"
#include "graph/span_view.h"
#include "graph/thresholds.h"

namespace graph {

// The see-through colour of a band (over the plot, so the lines show).
QColor BandColour(BandKind kind);

class TimeChart : public QChartView {
  Q_OBJECT

 public:
  TimeChart(ChartKind kind, QWidget* parent = nullptr);

  // Shows [from, to]: the chart's series of the picture, and the bands.
  void Show(const SpanPicture& picture, TimeMs from, TimeMs to, const std::vector<Band>& bands);
  // The buckets of the picture for the plot's width.
  std::size_t Buckets() const;
  void SetThresholds(const std::vector<Threshold>& thresholds);

  ChartKind Kind() const { return kind_; }
  // The drawn lines of each series of the chart, with its series index: its
  // first line (perhaps empty), then each further one it is broken into.
  struct Drawn {
    std::size_t series;
    QList<QPointF> points;  // x: ms since the epoch, y: the value
  };
  std::vector<Drawn> DrawnSeries() const;
  const std::vector<Band>& ShownBands() const { return bands_; }
  // The plot area in global screen coordinates.
  QRect PlotOnScreen() const;
  // Room left and right of the plot that the chart's own layout gives it
  // (its value axis labels), without the insets added to line it up.
  double OwnLeft() const { return ownLeft_; }
  double OwnRight() const { return ownRight_; }
  // Widens the chart's left and right margins by these pixels, so that its
  // plot's edges stand where the other charts' stand.
  void SetInsets(double left, double right);

 signals:
  void Hovered(qint64 timeMs);
  void Zoom(double factor, qint64 centreMs);
  void Pan(qint64 deltaMs);

 protected:
  void drawForeground(QPainter* painter, const QRectF& rect) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;

 private:
  // One series of the chart: a line for each stretch without a gap, the
  // first in the legend, the others added as needed and kept for reuse.
  struct Lines {
    std::size_t series;
    std::vector<QLineSeries*> parts;
  };
  qint64 TimeAt(double x) const;
  void FitValueAxis(const SpanPicture& picture);
  QLineSeries* AddLine(const QPen& pen);

  ChartKind kind_;
  QDateTimeAxis* time_;
  QValueAxis* values_;
  std::vector<Lines> series_;
  std::vector<std::pair<Threshold, QLineSeries*>> thresholds_;
  std::vector<Band> bands_;
  double insetLeft_ = 0;
  double insetRight_ = 0;
  QMarginsF layoutMargins_;  // the chart layout's own
  double ownLeft_ = 0;
  double ownRight_ = 0;
  TimeMs from_ = 0;
  TimeMs to_ = 1;
  bool dragging_ = false;
  double dragX_ = 0;
};

}  // namespace graph
