#include "graph/qt/time_chart.h"

#include <QDateTime>
#include <QGraphicsLayout>
#include <QLegendMarker>
#include <QMouseEvent>
#include <QPainter>
#include <QPen>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/system/translate.h"

namespace graph {
namespace {

const char* const kTitles[kChartCount] = {
    win::TrNoop("Temperatures (°C)"), win::TrNoop("Fans (rpm)"), win::TrNoop("Voltages (V)")};

bool SameBands(const std::vector<Band>& a, const std::vector<Band>& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const Band& x, const Band& y) {
    return x.kind == y.kind && x.from == y.from && x.to == y.to;
  });
}

constexpr int kMargin = 4;

QString Text(const char* msgid) { return QString::fromUtf8(win::Tr(msgid)); }

}  // namespace

QColor BandColour(BandKind kind) {
  // Warning, paused, silent.
  static const QColor kColours[] = {QColor(230, 120, 0, 60), QColor(120, 120, 120, 60), QColor(200, 0, 0, 60)};
  return kColours[static_cast<int>(kind)];
}

TimeChart::TimeChart(ChartKind kind, QWidget* parent) : QChartView(parent), kind_(kind) {
  auto* chart = new QChart();
  chart->setTitle(Text(kTitles[static_cast<int>(kind)]));
  chart->legend()->setAlignment(Qt::AlignTop);
  chart->setMargins(QMargins(kMargin, kMargin, kMargin, kMargin));
  time_ = new QDateTimeAxis(chart);
  values_ = new QValueAxis(chart);
  // A fixed form, the readings' own decimals at most.
  values_->setLabelFormat(kind == ChartKind::Fans ? QStringLiteral("%.0f") : QStringLiteral("%.1f"));
  // The layout can leave a short chart's axis less room than a changed
  // label needs for a moment; a label is never cut to "...".
  values_->setTruncateLabels(false);
  time_->setTruncateLabels(false);
  chart->addAxis(time_, Qt::AlignBottom);
  chart->addAxis(values_, Qt::AlignLeft);
  for (std::size_t i = 0; i < kSeriesCount; ++i) {
    if (kSeries[i].chart != kind) continue;
    // A cosmetic pen one pixel wide: drawn as plain lines, without the
    // stroker's joins, which a week of points would make slow.
    QPen pen(QColor(QRgb(kSeries[i].colour)));
    pen.setWidth(1);
    pen.setCosmetic(true);
    auto* line = new QLineSeries(chart);
    line->setName(QString::fromUtf8(kSeries[i].name));
    line->setPen(pen);
    chart->addSeries(line);
    line->attachAxis(time_);
    line->attachAxis(values_);
    series_.push_back({i, {line}});
  }
  setChart(chart);
  qreal l = 0, t = 0, r = 0, b = 0;
  chart->layout()->getContentsMargins(&l, &t, &r, &b);
  layoutMargins_ = QMarginsF(l, t, r, b);
  // Read while the chart lays itself out, so with the insets of that layout
  // (an inset just set is laid out later).
  connect(chart, &QChart::plotAreaChanged, this, [this](const QRectF& plot) {
    const QMargins m = this->chart()->margins();
    qreal left = 0, top = 0, right = 0, bottom = 0;
    this->chart()->layout()->getContentsMargins(&left, &top, &right, &bottom);
    ownLeft_ = plot.left() - (m.left() - kMargin) - (left - layoutMargins_.left());
    ownRight_ = this->chart()->size().width() - plot.right() - (m.right() - kMargin) - (right - layoutMargins_.right());
  });
  setRenderHint(QPainter::Antialiasing, false);
  setMouseTracking(true);
  setMinimumHeight(160);
}

void TimeChart::SetThresholds(const std::vector<Threshold>& thresholds) {
  for (auto& [t, line] : thresholds_) {
    chart()->removeSeries(line);
    delete line;
  }
  thresholds_.clear();
  for (const Threshold& t : thresholds) {
    if (t.series >= kSeriesCount || kSeries[t.series].chart != kind_) continue;
    auto* line = new QLineSeries(chart());
    line->setName(QString::fromUtf8(win::Tr("%1 warning")).arg(QString::fromUtf8(kSeries[t.series].name)));
    // Dashed, in the colour of its series' line.
    QPen pen(QColor(QRgb(kSeries[t.series].colour)));
    pen.setStyle(Qt::DashLine);
    line->setPen(pen);
    chart()->addSeries(line);
    line->attachAxis(time_);
    line->attachAxis(values_);
    thresholds_.emplace_back(t, line);
  }
}

QLineSeries* TimeChart::AddLine(const QPen& pen) {
  auto* line = new QLineSeries(chart());
  line->setPen(pen);
  chart()->addSeries(line);
  line->attachAxis(time_);
  line->attachAxis(values_);
  for (QLegendMarker* marker : chart()->legend()->markers(line)) marker->setVisible(false);
  return line;
}

std::size_t TimeChart::Buckets() const {
  // One bucket per two pixels: its lowest and highest value still draw every
  // peak, and Qt Charts, which works out the outline of each line for the
  // pointer (a stroke with joins per point), gets half the points to outline.
  return static_cast<std::size_t>(std::max(100.0, chart()->plotArea().width() / 2));
}

void TimeChart::Show(const SpanPicture& picture, TimeMs from, TimeMs to, const std::vector<Band>& bands) {
  // The bands are painted over the plot by the view itself: the whole view
  // is painted again only when they or the span change (the lines repaint
  // their own parts).
  const bool repaint = from != from_ || std::max(to, from + 1) != to_ || !SameBands(bands, bands_);
  from_ = from;
  to_ = std::max(to, from + 1);
  bands_ = bands;
  // Qt Charts works out a line's outline (a stroke of every segment) anew
  // whenever its points or an axis range change. The lines are emptied
  // first, so that the new ranges meet empty lines and each line is outlined
  // once, with its new points: a third of the work of a redraw.
  for (Lines& l : series_) {
    for (QLineSeries* line : l.parts) line->clear();
  }
  for (auto& [t, line] : thresholds_) line->clear();
  time_->setRange(QDateTime::fromMSecsSinceEpoch(from_), QDateTime::fromMSecsSinceEpoch(to_));
  const TimeMs span = to_ - from_;
  time_->setFormat(span <= 2 * kDayMs ? QStringLiteral("HH:mm:ss") : QStringLiteral("MM-dd HH:mm"));
  FitValueAxis(picture);
  for (Lines& l : series_) {
    const std::vector<Point>& points = picture.points[l.series];
    const std::vector<std::size_t>& breaks = picture.breaks[l.series];
    for (std::size_t part = 0; part <= breaks.size(); ++part) {
      const std::size_t a = part == 0 ? 0 : breaks[part - 1];
      const std::size_t b = part == breaks.size() ? points.size() : breaks[part];
      if (part == l.parts.size()) l.parts.push_back(AddLine(l.parts[0]->pen()));
      QList<QPointF> list;
      list.reserve(static_cast<qsizetype>(b - a));
      for (std::size_t i = a; i < b; ++i) list.append(QPointF(static_cast<double>(points[i].time), points[i].value));
      l.parts[part]->replace(list);
    }
  }
  for (auto& [t, line] : thresholds_) {
    line->replace(QList<QPointF>{QPointF(static_cast<double>(from_), t.value),
                                 QPointF(static_cast<double>(to_), t.value)});
  }
  if (repaint) viewport()->update();
}

void TimeChart::FitValueAxis(const SpanPicture& picture) {
  double lo = std::numeric_limits<double>::max();
  double hi = std::numeric_limits<double>::lowest();
  for (const Lines& l : series_) {
    for (const Point& p : picture.points[l.series]) {
      if (p.time < from_ || p.time > to_) continue;  // the neighbours outside the span
      lo = std::min(lo, static_cast<double>(p.value));
      hi = std::max(hi, static_cast<double>(p.value));
    }
  }
  for (auto& [t, line] : thresholds_) {
    lo = std::min(lo, static_cast<double>(t.value));
    hi = std::max(hi, static_cast<double>(t.value));
  }
  if (lo > hi) {
    lo = 0;
    hi = 1;
  }
  const double pad = std::max((hi - lo) * 0.08, kind_ == ChartKind::Fans ? 50.0 : 0.5);
  // Readings that are all positive never get a negative axis (a stopped fan is 0 rpm, not less).
  values_->setRange(lo >= 0 && lo - pad < 0 ? 0.0 : lo - pad, hi + pad);
  values_->applyNiceNumbers();
}

std::vector<TimeChart::Drawn> TimeChart::DrawnSeries() const {
  std::vector<Drawn> out;
  for (const Lines& l : series_) {
    for (const QLineSeries* line : l.parts) {
      if (line == l.parts[0] || line->count() > 0) out.push_back({l.series, line->points()});
    }
  }
  return out;
}

QRect TimeChart::PlotOnScreen() const {
  const QRectF plot = chart()->plotArea();
  const QRect inView = mapFromScene(plot).boundingRect();
  return QRect(viewport()->mapToGlobal(inView.topLeft()), inView.size());
}

void TimeChart::SetInsets(double left, double right) {
  if (std::fabs(left - insetLeft_) < 0.01 && std::fabs(right - insetRight_) < 0.01) return;
  insetLeft_ = left;
  insetRight_ = right;
  // The chart's margins are whole pixels; the rest goes to its layout's
  // margins (the background moves by less than a pixel), so that the plots'
  // edges meet exactly, not only to a pixel.
  const double wholeLeft = std::floor(left);
  const double wholeRight = std::floor(right);
  chart()->setMargins(QMargins(kMargin + static_cast<int>(wholeLeft), kMargin, kMargin + static_cast<int>(wholeRight),
                               kMargin));
  chart()->layout()->setContentsMargins(layoutMargins_.left() + left - wholeLeft, layoutMargins_.top(),
                                        layoutMargins_.right() + right - wholeRight, layoutMargins_.bottom());
}

qint64 TimeChart::TimeAt(double x) const {
  const QRectF plot = chart()->plotArea();
  const double share = plot.width() > 0 ? (x - plot.left()) / plot.width() : 0;
  return from_ + static_cast<qint64>(std::llround(share * static_cast<double>(to_ - from_)));
}

void TimeChart::drawForeground(QPainter* painter, const QRectF& rect) {
  QChartView::drawForeground(painter, rect);
  const QRectF plot = chart()->plotArea();
  const double span = static_cast<double>(to_ - from_);
  painter->save();
  painter->setPen(Qt::NoPen);
  for (const Band& b : bands_) {
    const double x0 = plot.left() + plot.width() * static_cast<double>(b.from - from_) / span;
    const double x1 = plot.left() + plot.width() * static_cast<double>(b.to - from_) / span;
    painter->setBrush(BandColour(b.kind));
    painter->drawRect(QRectF(x0, plot.top(), std::max(x1 - x0, 1.0), plot.height()));
  }
  painter->restore();
}

void TimeChart::mouseMoveEvent(QMouseEvent* event) {
  const QPointF scene = mapToScene(event->position().toPoint());
  if (dragging_) {
    const QRectF plot = chart()->plotArea();
    const double dx = scene.x() - dragX_;
    dragX_ = scene.x();
    if (plot.width() > 0) {
      emit Pan(-static_cast<qint64>(dx / plot.width() * static_cast<double>(to_ - from_)));
    }
  } else if (chart()->plotArea().contains(scene)) {
    emit Hovered(TimeAt(scene.x()));
  }
  QChartView::mouseMoveEvent(event);
}

void TimeChart::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) {
    dragging_ = true;
    dragX_ = mapToScene(event->position().toPoint()).x();
  }
  QChartView::mousePressEvent(event);
}

void TimeChart::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) dragging_ = false;
  QChartView::mouseReleaseEvent(event);
}

void TimeChart::wheelEvent(QWheelEvent* event) {
  const QPointF scene = mapToScene(event->position().toPoint());
  const int steps = event->angleDelta().y() / 120;
  if (steps != 0) emit Zoom(std::pow(1.25, -steps), TimeAt(scene.x()));
  event->accept();
}


}  // namespace graph
