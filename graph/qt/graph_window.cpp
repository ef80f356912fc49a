/*
 * Shows the kept samples as three charts over one shared time axis, with buttons for the span, a
 * readout at the pointer and a table of statistics. New samples and changes of the view both end
 * in a redraw, which works out one picture of the history and hands it to all the charts. The view
 * is a span and an end: while it follows the present the end is derived from the clock, otherwise
 * it is the stored one. If a state file is set, what the window shows is also written there as
 * text, so the members behind it must be updated before the write.
 */
#include "graph/qt/graph_window.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "graph/graph_options.h"
#include "graph/reading_text.h"
#include "platform/system/translate.h"

namespace graph {
namespace {

// The lower limit of zooming in; kKeptMs is the upper one.
constexpr TimeMs kShortestSpan = 60 * kSecondMs;
// Indexed by the value of BandKind, so the order must follow that enumeration. These words go into
// the state text and stay untranslated.
const char* const kBandNames[] = {"warning", "paused", "silent"};
// Indexed by the value of ChartKind, in the same way.
const char* const kChartNames[] = {"temperatures", "fans", "voltages"};

QString Text(const char* msgid) { return QString::fromUtf8(win::Tr(msgid)); }

QString LocalTime(TimeMs t) {
  return QDateTime::fromMSecsSinceEpoch(t).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

}  // namespace

GraphWindow::GraphWindow(QString target, TimeMs intervalMs, Clock clock, QWidget* parent)
    : QWidget(parent), target_(std::move(target)), intervalMs_(intervalMs), clock_(std::move(clock)) {
  setWindowTitle(Text(win::TrNoop("History graph of %1")).arg(target_));
  auto* layout = new QVBoxLayout(this);
  auto* buttons = new QHBoxLayout();
  auto* group = new QButtonGroup(this);
  spanGroup_ = group;
  for (std::size_t i = 0; i < kSpanCount; ++i) {
    auto* b = new QPushButton(Text(kSpans[i].label), this);
    b->setCheckable(true);
    // The id is the index into kSpans. Ids from 0 up let StateText tell a checked button from
    // none, for which Qt returns -1.
    group->addButton(b, static_cast<int>(i));
    buttons->addWidget(b);
    spanButtons_.push_back(b);
    // The clicked signal comes from a click and not from setChecked, so SetSpan can check the
    // button without calling itself again.
    connect(b, &QPushButton::clicked, this, [this, i] { SetSpan(i); });
  }
  buttons->addStretch(1);
  // The key of the bands, in the order of how much they matter.
  const std::pair<BandKind, const char*> keys[] = {{BandKind::Warning, win::TrNoop("warning")},
                                                   {BandKind::Silent, win::TrNoop("not answering")},
                                                   {BandKind::Paused, win::TrNoop("paused")}};
  for (const auto& [kind, text] : keys) {
    auto* swatch = new QLabel(this);
    swatch->setFixedSize(16, 12);
    const QColor c = BandColour(kind);
    swatch->setStyleSheet(QStringLiteral("background-color: rgba(%1, %2, %3, %4); border: 1px solid #b0b0b0")
                              .arg(c.red())
                              .arg(c.green())
                              .arg(c.blue())
                              .arg(c.alpha()));
    buttons->addWidget(swatch);
    buttons->addWidget(new QLabel(Text(text), this));
    buttons->addSpacing(8);
  }
  layout->addLayout(buttons);
  // The place in charts_ is the value of ChartKind.
  for (std::size_t c = 0; c < kChartCount; ++c) {
    auto* chart = new TimeChart(static_cast<ChartKind>(c), this);
    charts_[c] = chart;
    layout->addWidget(chart, 1);
    // The three signals of any chart act on the window as a whole, so zooming or dragging in one
    // chart moves the others with it.
    connect(chart, &TimeChart::Hovered, this, [this](qint64 t) { ShowReadout(t); });
    connect(chart, &TimeChart::Zoom, this, [this](double f, qint64 centre) { ZoomBy(f, centre); });
    connect(chart, &TimeChart::Pan, this, [this](qint64 delta) { PanBy(delta); });
    // Each chart lays its plot out after its own value labels; once it has,
    // the three are lined up on one time axis (queued: not from within the
    // chart's layout).
    connect(chart->chart(), &QChart::plotAreaChanged, this, [this] { AlignPlots(); }, Qt::QueuedConnection);
  }
  readout_ = new QLabel(this);
  readout_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  stats_ = new QLabel(this);
  stats_->setTextFormat(Qt::RichText);
  report_ = new QLabel(this);
  report_->setStyleSheet(QStringLiteral("color: #a00000"));
  layout->addWidget(readout_);
  layout->addWidget(stats_);
  layout->addWidget(report_);
  // Must come after the labels are made: it ends in Redraw, which already fills the charts and the
  // statistics.
  SetSpan(1);
  resize(980, 720);
}

// The copy is for StateText; the charts get their own call. The state file shows the change at its
// next write.
void GraphWindow::SetThresholds(const std::vector<Threshold>& thresholds) {
  thresholds_ = thresholds;
  for (TimeChart* c : charts_) c->SetThresholds(thresholds);
}

// Takes ownership. Nothing is written until the next redraw, readout or alignment; a null pointer
// ends the writing.
void GraphWindow::SetStateFile(std::unique_ptr<StateFile> file) { stateFile_ = std::move(file); }

void GraphWindow::SetReport(const QString& text) { report_->setText(text); }

// Also brings a zoomed or dragged view back to following the present. An index past the end
// selects the last span.
void GraphWindow::SetSpan(std::size_t span) {
  spanIndex_ = std::min(span, kSpanCount - 1);
  spanMs_ = kSpans[spanIndex_].length;
  follow_ = true;
  spanButtons_[spanIndex_]->setChecked(true);
  Redraw();
}

// Stops following and ends the view at the last reading, so that a history that ended long ago
// fills the charts instead of lying left of them. With no reading at all, the view ends now.
void GraphWindow::EndAtLatest() {
  follow_ = false;
  end_ = history_.Empty() ? clock_() : history_.Last();
  Redraw();
}

TimeMs GraphWindow::End() const {
  if (!follow_) return end_;
  // Following the present, the view's end moves on in steps of a 120th of
  // the span (30 s of an hour), not at every sample: the new points still
  // come at each interval, but the axes, their labels and the grid are laid
  // out again only at each step, which is most of what a redraw costs.
  const TimeMs step = std::max<TimeMs>(spanMs_ / 120, kSecondMs);
  const TimeMs now = clock_();
  // Rounds up to a step strictly after now: at 61 s with a step of 30 s the end is 90 s, and at
  // exactly 60 s it is 90 s too. The newest sample therefore lies inside the view.
  return (now / step + 1) * step;
}

// Call it on the GUI thread, since it changes widgets; MonitorPoller hands out its results on a
// thread of its own. An empty report clears the message of an earlier failure. While the window is
// minimised the sample is still kept and only the drawing is left out.
void GraphWindow::AddSample(const AskResult& result) {
  history_.Add(result.sample);
  history_.Trim(clock_());
  SetReport(result.report.empty() ? QString() : QString::fromStdString(result.report));
  Redraw();
}

// Changes the span by factor, below 1 to zoom in, and keeps the moment centreMs at the same place
// across the plot. With a view from 0 to 3600 s, a centre at 900 s and a factor of 0.5, the share
// is 0.25, the new span 1800 s and the new view 450 s to 2250 s.
void GraphWindow::ZoomBy(double factor, qint64 centreMs) {
  const TimeMs end = End();
  const TimeMs from = end - spanMs_;
  // At a limit the span stays as it is, and the view then stays in place too, because the new
  // start is worked out from the clamped span.
  const TimeMs span = std::clamp(static_cast<TimeMs>(static_cast<double>(spanMs_) * factor), kShortestSpan, kKeptMs);
  const double share = spanMs_ > 0 ? static_cast<double>(centreMs - from) / static_cast<double>(spanMs_) : 1.0;
  const TimeMs newFrom = centreMs - static_cast<TimeMs>(share * static_cast<double>(span));
  spanMs_ = span;
  end_ = newFrom + span;
  // A view that reaches the present follows it again, and End then ignores end_.
  follow_ = end_ >= clock_();
  // Before the redraw, because StateText takes the name of the span from the checked button.
  CheckSpanButton();
  Redraw();
}

// Checks the button whose length is exactly the present span. If there is none, spanIndex_ keeps
// the last one that matched, and a double click returns to it.
void GraphWindow::CheckSpanButton() {
  for (std::size_t i = 0; i < kSpanCount; ++i) {
    if (kSpans[i].length != spanMs_) continue;
    spanIndex_ = i;
    spanButtons_[i]->setChecked(true);
    return;
  }
  // An exclusive group keeps one button checked; none is, for a span of no button.
  spanGroup_->setExclusive(false);
  for (QPushButton* b : spanButtons_) b->setChecked(false);
  // Without this, the next SetSpan would check its button and leave others checked beside it.
  spanGroup_->setExclusive(true);
}

void GraphWindow::PanBy(qint64 deltaMs) {
  if (deltaMs == 0) return;
  const TimeMs now = clock_();
  // End is read while follow_ still has its old value, so a drag starts from the view on screen.
  // The lower limit lets at most half of the view lie before the kept time.
  end_ = std::max<TimeMs>(End() + deltaMs, now - kKeptMs + spanMs_ / 2);
  // The followed end lies up to one step ahead of now, so a drag back by less than that lead goes
  // on following: 10 s back from an end 20 s ahead still does.
  follow_ = end_ >= now;
  Redraw();
}

// The widest margin on either side sets the common one, and the other charts are padded by the
// difference: left margins of 40, 55 and 48 get 15, 0 and 7. If one chart has no plot area yet,
// none is changed.
void GraphWindow::AlignPlots() {
  double left = 0;
  double right = 0;
  for (const TimeChart* c : charts_) {
    if (c->chart()->plotArea().isEmpty()) return;  // not laid out yet
    left = std::max(left, c->OwnLeft());
    right = std::max(right, c->OwnRight());
  }
  for (TimeChart* c : charts_) {
    c->SetInsets(left - c->OwnLeft(), right - c->OwnRight());
  }
  // The plots may have moved, so their places are written again, with the time range last drawn.
  if (stateFile_) stateFile_->Write(StateText(shownFrom_, shownTo_));
}

// Compares left and right edges only, since the heights may differ. The small tolerance takes up
// rounding in the sums of margins.
bool GraphWindow::PlotsAligned() const {
  const QRectF first = charts_[0]->chart()->plotArea();
  if (first.isEmpty()) return false;
  return std::all_of(charts_.begin(), charts_.end(), [&](const TimeChart* c) {
    const QRectF plot = c->chart()->plotArea();
    return std::fabs(plot.left() - first.left()) < 0.01 && std::fabs(plot.right() - first.right()) < 0.01;
  });
}

// Undoes zooming and dragging: back to the span of the last matching button, following the
// present.
void GraphWindow::mouseDoubleClickEvent(QMouseEvent* event) {
  SetSpan(spanIndex_);
  QWidget::mouseDoubleClickEvent(event);
}

void GraphWindow::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::WindowStateChange && !isMinimized()) Redraw();  // what came while minimised
}

// Builds the readout twice: translated and in local time for the label, and untranslated in
// milliseconds for the state text, where it stays until the pointer moves again.
void GraphWindow::ShowReadout(qint64 timeMs) {
  hovered_ = timeMs;
  // Within two intervals of the pointer, or two pixels' worth of time at a long span.
  const int width = std::max(1, charts_[0]->PlotOnScreen().width());
  // With an interval of 2 s, a span of one hour and a plot 900 pixels wide, this is the larger of
  // 4 s and 8 s. The width is at least 1, as a plot not yet laid out could otherwise cause a
  // division by zero.
  const TimeMs tolerance = std::max(2 * intervalMs_, 2 * spanMs_ / width);
  const std::optional<Sample> s = history_.Nearest(timeMs, tolerance);
  if (!s) {
    readout_->setText(Text(win::TrNoop("%1: no reading")).arg(LocalTime(timeMs)));
    readoutState_ = "readout\ttime=-\tat=" + std::to_string(timeMs);
  } else {
    QString line = LocalTime(s->time);
    readoutState_ = "readout\ttime=" + std::to_string(s->time) + "\tat=" + std::to_string(timeMs);
    if (s->state == SampleState::Paused) line += QStringLiteral("  ") + Text(win::TrNoop("paused"));
    if (s->state == SampleState::Silent) line += QStringLiteral("  ") + Text(win::TrNoop("not answering"));
    if (s->state == SampleState::Warning) line += QStringLiteral("  ") + Text(win::TrNoop("warning"));
    for (std::size_t i = 0; i < kSeriesCount; ++i) {
      const std::string v = s->Has(i) ? FormatReading(s->values[i], kSeries[i].decimals) : "-";
      line += QStringLiteral("  %1 %2").arg(QString::fromUtf8(kSeries[i].name), QString::fromStdString(v));
      readoutState_ += std::string("\t") + kSeries[i].name + "=" + v;
    }
    readout_->setText(line);
  }
  // Uses the range last drawn and not a new End(), which may have moved on since; the text must
  // agree with the charts on screen.
  if (stateFile_) stateFile_->Write(StateText(shownFrom_, shownTo_));
}

void GraphWindow::UpdateStats(const std::array<SeriesStats, kSeriesCount>& stats) {
  // One column per series and a row each for minimum, maximum and mean: a
  // short table under the charts.
  QString html = QStringLiteral("<table cellspacing=\"0\" cellpadding=\"2\"><tr><th></th>");
  for (const SeriesInfo& info : kSeries) html += QStringLiteral("<th>%1</th>").arg(QString::fromUtf8(info.name));
  html += QStringLiteral("</tr>");
  const char* const rows[] = {win::TrNoop("minimum"), win::TrNoop("maximum"), win::TrNoop("mean")};
  for (int row = 0; row < 3; ++row) {
    html += QStringLiteral("<tr><td>%1</td>").arg(Text(rows[row]));
    for (std::size_t i = 0; i < kSeriesCount; ++i) {
      const SeriesStats& st = stats[i];
      const double v = row == 0 ? st.min : row == 1 ? st.max : st.mean;
      // With no values there is no minimum, maximum or mean to show, so the count is asked first.
      const QString cell = st.count == 0 ? QStringLiteral("-")
                                         : QString::fromStdString(FormatReading(v, kSeries[i].decimals));
      html += QStringLiteral("<td align=\"right\">%1</td>").arg(cell);
    }
    html += QStringLiteral("</tr>");
  }
  html += QStringLiteral("</table>");
  if (html != stats_->text()) stats_->setText(html);  // a rich text is laid out anew at every set
}

void GraphWindow::Redraw() {
  // Nothing to draw while the window is minimised (a picture is drawn unshown).
  if (isMinimized()) return;
  const TimeMs to = End();
  const TimeMs from = to - spanMs_;
  // Kept for ShowReadout and AlignPlots, which write the state without drawing.
  shownFrom_ = from;
  shownTo_ = to;
  // The longer of the two paces counts, so that a past recorded every 60 s is not measured by an
  // asking interval of 2 s.
  const TimeMs gap = GapAfter(std::max(intervalMs_, pastPaceMs_));
  const std::vector<Band> bands = Bands(history_, from, to, intervalMs_, gap);
  // One picture serves all the charts and the table; its resolution is taken from the first chart.
  const SpanPicture picture = Picture(history_, from, to, charts_[0]->Buckets(), gap);
  for (TimeChart* c : charts_) c->Show(picture, from, to, bands);
  // Stored before the state is written, because StateText reads the figures from here.
  shownStats_ = picture.stats;
  UpdateStats(shownStats_);
  if (stateFile_) stateFile_->Write(StateText(from, to));
}

// Writes one record per line, its kind first and the fields parted by tabs. Most of it is read
// back from the widgets and charts, so it must be called after they are updated.
std::string GraphWindow::StateText(TimeMs from, TimeMs to) const {
  // After a zoom to a span of no button, none is checked and spanIndex_ is out of date, hence the
  // dash.
  const char* const span = spanGroup_->checkedId() >= 0 ? kSpans[spanIndex_].word : "-";
  std::string out = "view\tfrom=" + std::to_string(from) + "\tto=" + std::to_string(to) + "\tspan=" + span +
                    "\tfollow=" + (follow_ ? "1" : "0") + "\n";
  for (std::size_t i = 0; i < spanButtons_.size(); ++i) {
    const QPushButton* b = spanButtons_[i];
    // Converted to screen coordinates, so the place changes when the window is moved, but is
    // written only at the next update.
    const QPoint at = b->mapToGlobal(QPoint(0, 0));
    out += std::string("button\t") + kSpans[i].word + "\tx=" + std::to_string(at.x()) + "\ty=" +
           std::to_string(at.y()) + "\tw=" + std::to_string(b->width()) + "\th=" + std::to_string(b->height()) +
           "\tchecked=" + (b->isChecked() ? "1" : "0") + "\n";
  }
  for (const TimeChart* c : charts_) {
    const QRect plot = c->PlotOnScreen();
    out += std::string("plot\t") + kChartNames[static_cast<int>(c->Kind())] + "\tx=" + std::to_string(plot.x()) +
           "\ty=" + std::to_string(plot.y()) + "\tw=" + std::to_string(plot.width()) +
           "\th=" + std::to_string(plot.height()) + "\n";
    for (const TimeChart::Drawn& d : c->DrawnSeries()) {
      out += std::string("series\t") + kSeries[d.series].name + "\tn=" + std::to_string(d.points.size()) + "\t";
      bool first = true;
      for (const QPointF& p : d.points) {
        if (!first) out += ',';
        first = false;
        // The time is a double in the chart; the cast drops the six decimals that std::to_string
        // would add.
        out += std::to_string(static_cast<long long>(p.x())) + ":" +
               FormatReading(p.y(), kSeries[d.series].decimals);
      }
      out += "\n";
    }
  }
  // One chart is enough, as Redraw gives the same bands to all.
  for (const Band& b : charts_[0]->ShownBands()) {
    out += std::string("band\t") + kBandNames[static_cast<int>(b.kind)] + "\tfrom=" + std::to_string(b.from) +
           "\tto=" + std::to_string(b.to) + "\n";
  }
  for (const Threshold& t : thresholds_) {
    out += std::string("threshold\t") + kSeries[t.series].name + "\t" + FormatReading(t.value, 1) + "\n";
  }
  // The figures the window shows, not figures of their own.
  const std::array<SeriesStats, kSeriesCount>& stats = shownStats_;
  for (std::size_t i = 0; i < kSeriesCount; ++i) {
    const int d = kSeries[i].decimals;
    out += std::string("stats\t") + kSeries[i].name + "\tn=" + std::to_string(stats[i].count);
    if (stats[i].count > 0) {
      // The mean gets two decimals more than in the window's table: for a series with one decimal,
      // 41.256 stays 41.256 here.
      out += "\tmin=" + FormatReading(stats[i].min, d) + "\tmax=" + FormatReading(stats[i].max, d) +
             "\tmean=" + FormatReading(stats[i].mean, d + 2);
    }
    out += "\n";
  }
  // Left out until the pointer has been over a chart.
  if (!readoutState_.empty()) out += readoutState_ + "\n";
  if (!report_->text().isEmpty()) out += "report\t" + report_->text().toStdString() + "\n";
  return out;
}

}  // namespace graph
