// What quengraph spends on one look at a week of samples at 2 s (302,400
// per series): the data side (decimation of the thirteen series to the
// plot's width, the span's figures, the bands) and a whole redraw of the
// window with its three charts painted once, offscreen, as a pan step and a
// wheel zoom step make it. Google Benchmark; nothing here fails on a time.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <cmath>
#include <memory>

#include "graph/graph_options.h"
#include "graph/qt/graph_window.h"
#include "graph/span_view.h"

namespace {

constexpr graph::TimeMs kStart = 1798624800000;
constexpr long kWeek = 302400;
constexpr graph::TimeMs kInterval = 2000;

graph::SampleHistory& Week() {
  static graph::SampleHistory history = [] {
    graph::SampleHistory h;
    for (long i = 0; i < kWeek; ++i) {
      graph::Sample s;
      s.time = kStart + i * kInterval;
      s.state = i % 5000 < 30 ? graph::SampleState::Paused : graph::SampleState::Measuring;
      if (s.state == graph::SampleState::Measuring) {
        for (std::size_t k = 0; k < graph::kSeriesCount; ++k) {
          s.values[k] = static_cast<float>(40 + 10 * std::sin(static_cast<double>(i + 977 * k) / 3000.0));
        }
      }
      h.Add(s);
    }
    return h;
  }();
  return history;
}

constexpr graph::TimeMs End() { return kStart + (kWeek - 1) * kInterval; }

void BM_SpanStatsAndBands(benchmark::State& state) {
  const graph::SampleHistory& h = Week();
  const graph::TimeMs span = state.range(0) * 1000;
  for (auto _ : state) {
    benchmark::DoNotOptimize(graph::SpanStats(h, End() - span, End()));
    benchmark::DoNotOptimize(graph::Bands(h, End() - span, End(), kInterval, graph::GapAfter(kInterval)));
  }
}
void BM_PictureThirteenSeries(benchmark::State& state) {
  const graph::SampleHistory& h = Week();
  const graph::TimeMs span = state.range(0) * 1000;
  for (auto _ : state) {
    benchmark::DoNotOptimize(graph::Picture(h, End() - span, End(), 900, graph::GapAfter(kInterval)));
  }
}
BENCHMARK(BM_PictureThirteenSeries)->Arg(600)->Arg(3600)->Arg(86400)->Arg(604800)->Unit(benchmark::kMillisecond);

BENCHMARK(BM_SpanStatsAndBands)->Arg(3600)->Arg(604800)->Unit(benchmark::kMillisecond);

// One pan step at the 7-day span: the window's redraw (the data side and the
// series handed to Qt Charts) and the paint of the whole window.
graph::TimeMs gNow = End();
std::unique_ptr<graph::GraphWindow> gWindow;  // ended before the application

void BM_WindowPanStep(benchmark::State& state) {
  graph::TimeMs& now = gNow;
  std::unique_ptr<graph::GraphWindow>& window = gWindow;
  if (!window) window = [] {
    auto w = std::make_unique<graph::GraphWindow>(QStringLiteral("bench"), kInterval, [] { return gNow; });
    for (const graph::Sample& s : Week().Samples()) w->History().Add(s);
    w->resize(1200, 900);
    w->setAttribute(Qt::WA_DontShowOnScreen);
    w->show();
    QCoreApplication::processEvents();
    w->SetSpan(graph::kSpanCount - 1);  // 7 days
    return w;
  }();
  QImage image(1200, 900, QImage::Format_ARGB32);
  for (auto _ : state) {
    now -= 600 * 1000;  // ten minutes back, as a drag would
    if (now < End() - graph::kDayMs) now = End();
    window->Redraw();
    if (state.range(0) != 0) {
      QPainter painter(&image);
      window->render(&painter);
    }
  }
}

// One wheel step at the 7-day span around its middle: in to 5.6 days and
// out again, by turns (the same two views at every other step).
void BM_WindowZoomStep(benchmark::State& state) {
  if (!gWindow) {
    state.SkipWithError("runs after BM_WindowPanStep_7d, which makes the window");
    return;
  }
  gNow = End();
  gWindow->SetSpan(graph::kSpanCount - 1);
  const graph::TimeMs centre = End() - graph::kKeptMs / 2;
  QImage image(1200, 900, QImage::Format_ARGB32);
  bool in = true;
  for (auto _ : state) {
    gWindow->ZoomBy(in ? 0.8 : 1.25, centre);
    in = !in;
    if (state.range(0) != 0) {
      QPainter painter(&image);
      gWindow->render(&painter);
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  // Arg 0: the redraw alone; 1: with the paint.
  benchmark::RegisterBenchmark("BM_WindowPanStep_7d", BM_WindowPanStep)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("BM_WindowZoomStep_7d", BM_WindowZoomStep)
      ->Arg(0)
      ->Arg(1)
      ->Unit(benchmark::kMillisecond);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  gWindow.reset();
  return 0;
}
