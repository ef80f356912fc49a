// quengraph's window: the span buttons, the three charts on one time axis,
// the pointer's read-out, and minimum, maximum and mean of the span per
// series. It follows the present until the user pans or zooms into the
// past; a span button or a double click brings it back.
#pragma once

#include <QButtonGroup>
#include <QLabel>
#include <QPushButton>
#include <QWidget>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "graph/monitor_poller.h"
#include "graph/qt/state_file.h"
#include "graph/qt/time_chart.h"
#include "graph/sample_history.h"
#include "graph/thresholds.h"

namespace graph {

class GraphWindow : public QWidget {
  Q_OBJECT

 public:
  using Clock = std::function<TimeMs()>;
  GraphWindow(QString target, TimeMs intervalMs, Clock clock, QWidget* parent = nullptr);

  SampleHistory& History() { return history_; }
  void SetThresholds(const std::vector<Threshold>& thresholds);
  void SetSpan(std::size_t span);
  // Shows the span ending at the latest sample (for a picture of the past).
  void EndAtLatest();
  // The pace of the samples read at the start (the log's may be slower than
  // the interval): two samples further apart than GapAfter of the slower of
  // it and the interval are drawn as a gap.
  void SetPastPace(TimeMs paceMs) { pastPaceMs_ = paceMs; }
  // A one-line report shown under the charts (empty: none).
  void SetReport(const QString& text);
  // Writes the state report to this file at every redraw (the window tests).
  void SetStateFile(std::unique_ptr<StateFile> file);
  void Redraw();
  // A wheel step: the span times factor, the moment centreMs where it was.
  void ZoomBy(double factor, qint64 centreMs);
  // Whether the three plots have the same left and right edges (the charts
  // are laid out, and lined up after that).
  bool PlotsAligned() const;

 public slots:
  void AddSample(const graph::AskResult& result);

 protected:
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void AlignPlots();
  void ShowReadout(qint64 timeMs);
  // Checks the button of the span shown, or none when no button has it.
  void CheckSpanButton();
  void PanBy(qint64 deltaMs);
  void UpdateStats(const std::array<SeriesStats, kSeriesCount>& stats);
  std::array<SeriesStats, kSeriesCount> shownStats_{};  // of the last redraw
  std::string StateText(TimeMs from, TimeMs to) const;
  TimeMs End() const;

  QString target_;
  TimeMs intervalMs_;
  TimeMs pastPaceMs_ = 0;
  Clock clock_;
  SampleHistory history_;
  std::size_t spanIndex_ = 1;
  TimeMs spanMs_ = 0;
  bool follow_ = true;
  TimeMs end_ = 0;  // when not following
  std::array<TimeChart*, kChartCount> charts_{};
  std::vector<QPushButton*> spanButtons_;
  QButtonGroup* spanGroup_;
  QLabel* readout_;
  QLabel* stats_;
  QLabel* report_;
  std::optional<qint64> hovered_;
  TimeMs shownFrom_ = 0;
  TimeMs shownTo_ = 0;
  std::string readoutState_;
  std::vector<Threshold> thresholds_;
  std::unique_ptr<StateFile> stateFile_;
};

}  // namespace graph
