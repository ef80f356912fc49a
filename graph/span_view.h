// What one span of the samples shows, computed without Qt: the points to
// draw per series (decimated to the width in pixels), the bands of the
// states that have no readings or a warning, and minimum, maximum and mean.
#pragma once

#include <array>
#include <cstddef>
#include <vector>

#include "graph/sample_history.h"

namespace graph {

struct Point {
  TimeMs time;
  float value;
};

// Two samples further apart than `gap` have nothing recorded between them
// (the program was not running, the machine was off): no line is drawn
// across that time and no band lasts over it.
inline constexpr TimeMs GapAfter(TimeMs pace) { return pace * 5 / 2; }
// The median spacing of the samples (the pace they were taken at), 0 for
// fewer than two.
TimeMs MedianStep(const std::vector<Sample>& samples);

// At most about 2 * buckets points of series in [from, to], plus the nearest
// sample on either side so that the line reaches the edges. Each bucket (an
// equal share of the span, about one pixel) gives its lowest and its highest
// value in the order they came, so that no peak is lost; a bucket of one or
// two samples gives them as they are. A bucket is split where samples are
// more than `gap` apart.
std::vector<Point> Decimate(const SampleHistory& history, std::size_t series, TimeMs from, TimeMs to,
                            std::size_t buckets, TimeMs gap);

struct SeriesStats {
  std::size_t count = 0;  // samples with a value in the span
  float min = 0;
  float max = 0;
  double mean = 0;
};
std::array<SeriesStats, kSeriesCount> SpanStats(const SampleHistory& history, TimeMs from, TimeMs to);

// All thirteen series decimated as Decimate does, and their SpanStats, in
// one pass over the span's samples: what one redraw needs. breaks[k] holds,
// in ascending order, the indices into points[k] where a new line begins
// because the samples before it are more than `gap` away.
struct SpanPicture {
  std::array<std::vector<Point>, kSeriesCount> points;
  std::array<std::vector<std::size_t>, kSeriesCount> breaks;
  std::array<SeriesStats, kSeriesCount> stats;
};
SpanPicture Picture(const SampleHistory& history, TimeMs from, TimeMs to, std::size_t buckets, TimeMs gap);

enum class BandKind { Warning = 0, Paused = 1, Silent = 2 };
struct Band {
  BandKind kind;
  TimeMs from;
  TimeMs to;
};
// Runs of samples in a state other than Measuring, from the first sample of
// the run to the sample after it, or `interval` past its last sample when
// there is no sample after it within `gap` (a run never lasts over a gap),
// clipped to [from, to].
std::vector<Band> Bands(const SampleHistory& history, TimeMs from, TimeMs to, TimeMs interval, TimeMs gap);

}  // namespace graph
